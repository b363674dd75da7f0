// The floor that tonegen is measured against: the same write calls, of the
// same sizes, to the same destination, from a buffer that is already
// filled. It pays for nothing per byte, so no implementation of tonegen can
// run faster than this.
#include <array>
#include <cstdint>

#include "app/output_stream.hpp"
#include "common/run_length.hpp"
#include "platform/platform.hpp"

namespace {

// tonegen's writes on a file or a pipe: whole buffers, then the rest.
constexpr std::uint32_t FullWrites = FileLength / BufferSize;
constexpr std::uint32_t LastWrite = FileLength % BufferSize;
static_assert(FullWrites == 130560 && LastWrite == 44);

}  // namespace

int main() {
  OsTakeOverSignals();
  std::array<unsigned char, BufferSize> buffer{};
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i);
  for (std::uint32_t i = 0; i < FullWrites; ++i) {
    if (OsWriteStdout(buffer.data(), buffer.size()).Taken != buffer.size()) OsExit(1);
  }
  if (OsWriteStdout(buffer.data(), LastWrite).Taken != LastWrite) OsExit(1);
  OsRestoreSignals();
  OsExit(0);
}
