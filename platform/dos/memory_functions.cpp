// SPDX-License-Identifier: MIT
// memset, memcpy and memmove, which the compiler and the standard
// library's algorithms call for block fills and copies: no C library is
// linked on DOS. The names and parameters are the C library's. ES is the
// program's one segment, as DS is, and the direction flag is clear.
// memset and memcpy move four bytes an iteration, then what is left byte
// by byte: the copies of the output path are whole multiples of four.
#include <cstddef>
#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming,bugprone-easily-swappable-parameters)
extern "C" void* memset(void* to, int value, std::size_t count) {
  void* at = to;
  std::size_t words = count / 4;
  const std::uint32_t pattern = (static_cast<std::uint32_t>(value) & 0xFFu) * 0x01010101u;
  asm volatile("rep stosl\n\tmovl %3, %%ecx\n\trep stosb"
               : "+D"(at), "+c"(words)
               : "a"(pattern), "rm"(count % 4)
               : "memory");
  return to;
}

// Copies upwards: right for a destination below an overlapping source too,
// since each four bytes are read before they are written over.
extern "C" void* memcpy(void* to, const void* from, std::size_t count) {
  void* at = to;
  std::size_t words = count / 4;
  asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
               : "+D"(at), "+S"(from), "+c"(words)
               : "rm"(count % 4)
               : "memory");
  return to;
}

// Copies from the end down when the destination overlaps the source from
// above; the direction flag is clear again afterwards.
extern "C" void* memmove(void* to, const void* from, std::size_t count) {
  auto* at = static_cast<unsigned char*>(to);
  const auto* source = static_cast<const unsigned char*>(from);
  if (at <= source || at >= source + count) return memcpy(to, from, count);
  at += count - 1;
  source += count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(at), "+S"(source), "+c"(count) : : "memory");
  return to;
}
// NOLINTEND(readability-identifier-naming,bugprone-easily-swappable-parameters)
