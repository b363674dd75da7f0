/*
 * Emits the header table in order, testing the stream's error after each byte.
 */
#include "wave/wave_header.hpp"

#include "app/end_run.hpp"

void WriteHeader(OutputStream& out) {
  for (std::size_t i = 0; i < HeaderLength; ++i) {
    PutByte(out, WaveHeader[i]);
    // The position is one-based: failing at i = 0 passes 1.
    if (out.Error != 0) FailRun(out, out.Error, {0, static_cast<std::uint16_t>(i + 1)});
  }
}
