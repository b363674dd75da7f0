// SPDX-License-Identifier: MIT
// The cost of generating the whole data stream, with no output: the block
// form of the oscillator, which the program uses, against its literal,
// one-addition-at-a-time form. Prints both rates and, at the end, how many
// times faster the block form is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iomanip>
#include <map>
#include <ostream>
#include <string>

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
