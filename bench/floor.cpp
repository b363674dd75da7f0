// SPDX-License-Identifier: MIT
// The floor that tonegen is measured against: the same write calls, of the
// same sizes, to the same destination, from a buffer that is already
// filled. It pays for nothing per byte, so no implementation of tonegen can
// run faster than this.
//
//   tonegen_floor [microseconds]
//
// Given a number, the floor also spends that many microseconds in all
// computing nothing, in 256 equal stretches, each before 510 of the writes,
// as tonegen generates a stretch of blocks and then writes them. Timed
// against the bare floor, this tells how much computing alongside the
// write calls a given ratio leaves room for on the machine at hand.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "app/output_stream.hpp"
#include "common/run_length.hpp"
#include "platform/platform.hpp"

namespace {

// tonegen's writes on a file or a pipe: whole buffers, then the rest.
constexpr std::uint32_t FullWrites = FileLength / BufferSize;
constexpr std::uint32_t LastWrite = FileLength % BufferSize;
static_assert(FullWrites == 130560 && LastWrite == 44);

constexpr std::uint32_t Stretches = 256;
static_assert(FullWrites % Stretches == 0);

// Waits, busy, until `length` has passed on the steady clock.
void Spin(std::chrono::nanoseconds length) {
  const auto end = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < end) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A mistyped number must not time the bare floor in its place.
  long busy = 0;
  if (argc > 1) {
    char* end = nullptr;
    busy = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || busy < 0) return 2;
  }
  const std::chrono::nanoseconds stretch = std::chrono::microseconds(busy) / Stretches;

  OsTakeOverNotices();
  std::array<unsigned char, BufferSize> buffer{};
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i);
  for (std::uint32_t s = 0; s < Stretches; ++s) {
    if (busy > 0) Spin(stretch);
    for (std::uint32_t i = 0; i < FullWrites / Stretches; ++i) {
      if (OsWriteStdout(buffer.data(), buffer.size()).Taken != buffer.size()) OsExit(1);
    }
  }
  if (OsWriteStdout(buffer.data(), LastWrite).Taken != LastWrite) OsExit(1);
  OsReleaseNotices();
  OsExit(0);
}
