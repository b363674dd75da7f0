// The floor that tonegen is measured against: the same write calls, made
// through the same output stream to the same destination, of a buffer filled
// byte by byte, with nothing generated. No implementation of tonegen can run
// faster than this.
#include <cstdint>

#include "app/end_run.hpp"
#include "app/output_stream.hpp"
#include "platform/platform.hpp"

namespace {

// The length of tonegen's file: the header and 16,384 blocks of 1,020 bytes.
constexpr std::uint32_t FileLength = 44 + 16384u * 1020u;

}  // namespace

int main() {
  OsTakeOverSignals();
  OutputStream out;
  SetUpOutput(out);
  for (std::uint32_t i = 0; i < FileLength; ++i) {
    PutByte(out, static_cast<std::uint8_t>(i));
    if (out.Error != 0) FailRun(out, out.Error, {});
  }
  EndRun(out, 0, false, {});
}
