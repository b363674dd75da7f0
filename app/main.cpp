// tonegen: writes a fixed six-minute tone, synthesised by deterministic
// pseudo-random rules, as a WAVE file to standard output.
#include "app/end_run.hpp"
#include "app/output_stream.hpp"
#include "app/run.hpp"
#include "common/run_length.hpp"
#include "platform/platform.hpp"
#include "tone/oscillator.hpp"
#include "tone/random_source.hpp"

// The stack holds only these records (the output stream's 128-byte buffer
// among them), the report line and the frames of the calls below, well
// under 1 KiB in all: the large buffers, the look-ahead of blocks and the
// oscillator's scratch, have static storage.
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
