// Standard output as a plain byte stream: a 128-byte buffer on a file or a
// pipe, one byte at a time on a character device. The stream never opens,
// closes or reconfigures the descriptor it writes to.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t BufferSize = 128;

struct OutputStream {
  bool IsDevice = false;
  std::size_t HandOverAt = BufferSize;  // 1 on a character device
  std::size_t Count = 0;                // bytes waiting in Buffer
  int Error = 0;                        // 0 until a hand-over fails
  unsigned char Buffer[BufferSize] = {};
};

// Asks once what kind of destination standard output is, and starts with an
// empty buffer and no error.
void SetUpOutput(OutputStream& out);

// Gives the buffered bytes to the system in one write and sets Error from
// the outcome. The buffer is emptied before the write, so the bytes of a
// failed hand-over are dropped, never retried. A console break that is
// pending once the buffer is empty ends the run here.
void HandOver(OutputStream& out);

// Appends one byte. The caller examines Error afterwards.
inline void PutByte(OutputStream& out, std::uint8_t byte) {
  out.Buffer[out.Count++] = byte;
  if (out.Count == out.HandOverAt) HandOver(out);
}

// Hands over whatever is still buffered.
void Finish(OutputStream& out);
