// SPDX-License-Identifier: MIT
// A complete run of tonegen with the oscillator in its literal form: the
// same header, the same block events and the same output stream and write
// calls, with every data byte made by StepByte, one catch-up addition at a
// time. It writes the same file as tonegen, so the instructions of the two
// runs compare what the block form saves.
#include <algorithm>
#include <array>
#include <cstdint>

#include "app/end_run.hpp"
#include "app/output_stream.hpp"
#include "app/run.hpp"
#include "common/run_length.hpp"
#include "platform/platform.hpp"
#include "tone/block_events.hpp"
#include "tone/oscillator.hpp"
#include "tone/random_source.hpp"

namespace {

std::array<std::uint8_t, BlockLength> Block;

}  // namespace

int main() {
  OsTakeOverNotices();
  OutputStream out;
  SetUpOutput(out);
  ToneState tone;
  RandomSource random;

  WriteHeader(out);
  for (std::uint16_t number = 1; number <= BlockCount; ++number) {
    std::generate(Block.begin(), Block.end(), [&] { return StepByte(tone, random); });
    EndBlock(tone, random, static_cast<Int16>(number));
    const std::size_t put = PutBytes(out, Block);
    if (Stopped(out)) EndStopped(out, {number, static_cast<std::uint16_t>(put)});
  }
  EndRun(out, 0, false, {BlockCount, BlockLength});
}
