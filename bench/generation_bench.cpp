// SPDX-License-Identifier: MIT
// The cost of generating the whole data stream, with no output: the block
// form of the oscillator, which the program uses, against its literal,
// one-addition-at-a-time form. Prints both rates and, at the end, how many
// times faster the block form is.
//
// Shipped and Literal write every block into one small buffer, which stays
// in the cache. Touched and Fresh write the whole stream into one buffer of
// its length, as the page's run does: Touched into memory written before,
// Fresh into memory mapped anew for every iteration, so that it pays for
// the system's first touch of each page as the page's run does.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iomanip>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "common/run_length.hpp"
#include "tone/block_events.hpp"
#include "tone/oscillator.hpp"

namespace {

void Shipped(benchmark::State& state) {
  std::array<std::uint8_t, BlockLength> bytes{};
  for (auto _ : state) {
    ToneState tone;
    RandomSource random;
    for (int block = 1; block <= int{BlockCount}; ++block) {
      StepBytes(tone, random, bytes);
      benchmark::DoNotOptimize(bytes.data());
      benchmark::ClobberMemory();
      EndBlock(tone, random, static_cast<Int16>(block));
    }
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{DataLength});
}

// The whole data stream, block after block, into `data`.
void GenerateInto(std::uint8_t* data) {
  ToneState tone;
  RandomSource random;
  for (int block = 1; block <= int{BlockCount}; ++block) {
    StepBytes(tone, random, std::span<std::uint8_t>(data, BlockLength));
    EndBlock(tone, random, static_cast<Int16>(block));
    data += BlockLength;
  }
}

void Touched(benchmark::State& state) {
  std::vector<std::uint8_t> data(DataLength);
  for (auto _ : state) {
    GenerateInto(data.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{DataLength});
}

void Fresh(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    void* mapped =
        mmap(nullptr, DataLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      break;
    }
    state.ResumeTiming();
    GenerateInto(static_cast<std::uint8_t*>(mapped));
    benchmark::DoNotOptimize(mapped);
    benchmark::ClobberMemory();
    state.PauseTiming();
    munmap(mapped, DataLength);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{DataLength});
}

void Literal(benchmark::State& state) {
  std::array<std::uint8_t, BlockLength> bytes{};
  for (auto _ : state) {
    ToneState tone;
    RandomSource random;
    for (int block = 1; block <= int{BlockCount}; ++block) {
      std::generate(bytes.begin(), bytes.end(), [&] { return StepByte(tone, random); });
      benchmark::DoNotOptimize(bytes.data());
      benchmark::ClobberMemory();
      EndBlock(tone, random, static_cast<Int16>(block));
    }
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{DataLength});
}

// The machine's clock and load move from run to run: the medians of ten
// repetitions are compared.
BENCHMARK(Shipped)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(Touched)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(Fresh)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(Literal)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The console table, and a last line with the ratio of the two times.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (Times.count("Shipped") != 0 && Times.count("Literal") != 0) {
      const double shipped = Times["Shipped"];
      const double literal = Times["Literal"];
      GetOutputStream() << std::fixed << std::setprecision(3)
                        << "shipped / literal time: " << shipped / literal << " ("
                        << std::setprecision(2) << literal / shipped << " times as fast)\n";
    }
  }

 private:
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
