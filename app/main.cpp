// tonegen: writes a fixed six-minute tone, synthesised by deterministic
// pseudo-random rules, as a WAVE file to standard output.
#include <array>
#include <cstdint>

#include "app/end_run.hpp"
#include "app/output_stream.hpp"
#include "common/run_length.hpp"
#include "os_limits.hpp"
#include "platform/platform.hpp"
#include "tone/block_events.hpp"
#include "tone/oscillator.hpp"
#include "tone/random_source.hpp"
#include "wave/wave_header.hpp"

int main() {
  OsTakeOverSignals();
  OutputStream out;
  SetUpOutput(out);
  ToneState tone;
  RandomSource random;

  WriteHeader(out);

  // Blocks are generated some at a time, ahead of their writing, and then
  // written byte by byte, so that a failed write still ends the run at its
  // own byte. Into a pipe, writes that come in long runs keep the reader
  // busy, rather than waking it after every block.
  static_assert(BlockCount % OsBlocksAhead == 0);
  std::array<std::array<std::uint8_t, BlockLength>, OsBlocksAhead> blocks{};
  for (std::uint16_t first = 1; first <= BlockCount;
       first = static_cast<std::uint16_t>(first + OsBlocksAhead)) {
    for (std::uint16_t i = 0; i < OsBlocksAhead; ++i) {
      StepBytes(tone, random, blocks[i]);
      EndBlock(tone, random, static_cast<Int16>(first + i));
    }
    for (std::uint16_t i = 0; i < OsBlocksAhead; ++i) {
      const auto block = static_cast<std::uint16_t>(first + i);
      for (std::uint16_t step = 1; step <= BlockLength; ++step) {
        PutByte(out, blocks[i][step - 1u]);
        if (out.Error != 0) FailRun(out, out.Error, {block, step});
      }
    }
  }

  EndRun(out, 0, false, {BlockCount, BlockLength});
}
