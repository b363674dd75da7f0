// SPDX-License-Identifier: MIT
#include "app/run.hpp"

#include <array>
#include <cstdint>

#include "app/end_run.hpp"
#include "common/run_length.hpp"
#include "tone/block_events.hpp"
#include "wave/wave_header.hpp"

// The system's own header, named alone: the build puts its folder on the
// include path. It is platform/dos/os_limits.hpp on MS-DOS and
// platform/hosted/os_limits.hpp on every other system (platform/platform.hpp).
#include "os_limits.hpp"

namespace {

// Blocks are generated some at a time, ahead of their writing, and then
// written a block at a time, so that a failed write still ends the run at
// its own byte. Into a pipe, writes that come in long runs keep the reader
// busy, rather than waking it after every block. How deep the look-ahead
// is, is the system's to say: it must fit the memory the program has.
static_assert(BlockCount % OsBlocksAhead == 0);
std::array<std::array<std::uint8_t, BlockLength>, OsBlocksAhead> Ahead;

// Generates the next OsBlocksAhead blocks, the first of them numbered
// `first`, each followed by its events.
void GenerateAhead(ToneState& tone, RandomSource& random, std::uint16_t first) {
  for (std::uint16_t i = 0; i < OsBlocksAhead; ++i) {
    StepBytes(tone, random, Ahead[i]);
    EndBlock(tone, random, static_cast<Int16>(first + i));
  }
}

}  // namespace

void WriteHeader(OutputStream& out) {
  for (std::uint16_t i = 0; i < HeaderLength; ++i) {
    PutByte(out, WaveHeader[i]);
    if (Stopped(out)) EndStopped(out, {0, static_cast<std::uint16_t>(i + 1)});
  }
}

void WriteBlocks(OutputStream& out, ToneState& tone, RandomSource& random) {
  for (std::uint16_t first = 1; first <= BlockCount;
       first = static_cast<std::uint16_t>(first + OsBlocksAhead)) {
    GenerateAhead(tone, random, first);
    for (std::uint16_t i = 0; i < OsBlocksAhead; ++i) {
      const std::size_t put = PutBytes(out, Ahead[i]);
      if (Stopped(out)) {
        EndStopped(out, {static_cast<std::uint16_t>(first + i), static_cast<std::uint16_t>(put)});
      }
    }
  }
}
