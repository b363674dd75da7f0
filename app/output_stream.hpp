// SPDX-License-Identifier: MIT
// Standard output as a plain byte stream: a 128-byte buffer on a file or a
// pipe, one byte at a time on a character device. The stream never opens,
// closes or reconfigures the descriptor it writes to, and it never ends the
// run itself: it records what stopped it, and the run's owner ends the run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t BufferSize = 128;

struct OutputStream {
  bool IsDevice = false;
  std::size_t HandOverAt = BufferSize;  // 1 on a character device
  std::size_t Count = 0;                // bytes waiting in Buffer
  int Error = 0;                        // 0 until a hand-over fails
  bool BreakSeen = false;               // a console break arrived at a hand-over
  unsigned char Buffer[BufferSize] = {};
};

// Asks once what kind of destination standard output is, and starts with an
// empty buffer, no error and no break.
void SetUpOutput(OutputStream& out);

// Gives the buffered bytes to the system in one write and records the
// outcome in Error. The buffer is emptied before the write, so the bytes of
// a failed hand-over are dropped, never retried. A console break that is
// pending once the buffer is empty, before the write or after it, sets
// BreakSeen instead, and nothing more is written.
void HandOver(OutputStream& out);

// The same for `count` bytes that stand in for a full buffer where they
// are, with the buffer empty: the bytes the buffer would have handed over,
// without their copy into it.
void HandOverBytes(OutputStream& out, const unsigned char* bytes, std::size_t count);

// Whether a hand-over failed or met a break: the run must end.
inline bool Stopped(const OutputStream& out) { return out.Error != 0 || out.BreakSeen; }

// Appends one byte. The caller asks Stopped afterwards.
inline void PutByte(OutputStream& out, std::uint8_t byte) {
  out.Buffer[out.Count++] = byte;
  if (out.Count == out.HandOverAt) HandOver(out);
}

// Appends `bytes` exactly as one PutByte per byte would, each followed by
// the caller's test of Stopped: the bytes reach the buffer in order, a
// hand-over is made whenever the buffer reaches HandOverAt, and the first
// hand-over that stops the stream ends the call. Returns how many bytes
// were put, so the last of them is the one whose hand-over stopped it.
// The copying is done a run at a time, up to the next hand-over, and a
// whole buffer's worth that finds the buffer empty is handed over where it
// is.
inline std::size_t PutBytes(OutputStream& out, std::span<const std::uint8_t> bytes) {
  std::size_t put = 0;
  while (put < bytes.size()) {
    if (out.Count == 0 && bytes.size() - put >= out.HandOverAt) {
      HandOverBytes(out, bytes.data() + put, out.HandOverAt);
      put += out.HandOverAt;
      if (Stopped(out)) break;
      continue;
    }
    const std::size_t run = std::min(out.HandOverAt - out.Count, bytes.size() - put);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(put), run, out.Buffer + out.Count);
    out.Count += run;
    put += run;
    if (out.Count == out.HandOverAt) {
      HandOver(out);
      if (Stopped(out)) break;
    }
  }
  return put;
}

// Hands over whatever is still buffered.
void Finish(OutputStream& out);
