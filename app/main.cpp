// tonegen: writes a fixed six-minute tone, synthesised by deterministic
// pseudo-random rules, as a WAVE file to standard output.
#include <array>
#include <cstdint>

#include "app/end_run.hpp"
#include "app/output_stream.hpp"
#include "platform/platform.hpp"
#include "tone/block_events.hpp"
#include "tone/oscillator.hpp"
#include "tone/random_source.hpp"
#include "wave/wave_header.hpp"

namespace {

constexpr std::uint16_t BlockLength = 1020;
constexpr std::uint16_t BlockCount = 16384;

}  // namespace

int main() {
  OsTakeOverSignals();
  OutputStream out;
  SetUpOutput(out);
  ToneState tone;
  RandomSource random;

  WriteHeader(out);

  // A block is generated whole, then written byte by byte, so that a failed
  // write still ends the run at its own byte.
  std::array<std::uint8_t, BlockLength> bytes{};
  for (std::uint16_t block = 1; block <= BlockCount; ++block) {
    StepBytes(tone, random, bytes);
    for (std::uint16_t step = 1; step <= BlockLength; ++step) {
      PutByte(out, bytes[step - 1u]);
      if (out.Error != 0) FailRun(out, out.Error, {block, step});
    }
    EndBlock(tone, random, static_cast<Int16>(block));
  }

  EndRun(out, 0, false, {BlockCount, BlockLength});
}
