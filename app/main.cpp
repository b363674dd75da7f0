// SPDX-License-Identifier: MIT
// tonegen: writes a fixed six-minute tone, synthesised by deterministic
// pseudo-random rules, as a WAVE file to standard output.
#include "app/end_run.hpp"
#include "app/output_stream.hpp"
#include "app/run.hpp"
#include "common/run_length.hpp"
#include "platform/platform.hpp"
#include "tone/oscillator.hpp"
#include "tone/random_source.hpp"

// Every large buffer of the program (the look-ahead of blocks, the
// oscillator's scratch) has static storage rather than a place on the
// stack. The program is single-threaded and makes its one run once, so
// nothing is shared or re-entered. A small stack must be enough: 64 KiB
// under `ulimit -s 64`, and at least 8 KiB in the DOS build. The stack
// holds only these records, the output stream's 128-byte buffer among
// them, the report line and the frames of the calls below, well under
// 1 KiB.
int main() {
  OsTakeOverNotices();
  OutputStream out;
  SetUpOutput(out);
  ToneState tone;
  RandomSource random;

  WriteHeader(out);
  WriteBlocks(out, tone, random);
  EndRun(out, 0, false, {BlockCount, BlockLength});
}
