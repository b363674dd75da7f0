// SPDX-License-Identifier: MIT
// The few INT 21h primitives that the DOS platform file and the DOS test
// driver share: a DOS call through the four general registers, addresses
// in the program's one segment, and setting an interrupt vector. A vector
// is held as segment:offset in one 32-bit word, segment in the high half.
#pragma once

#include <cstdint>

struct DosRegisters {
  std::uint16_t Ax;
  std::uint16_t Bx;
  std::uint16_t Cx;
  std::uint16_t Dx;
};

// One DOS call; gives whether DOS set the carry flag, that is refused it.
inline bool CallDos(DosRegisters& r) {
  bool carry = false;
  asm volatile("int $0x21"
               : "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx), "=@ccc"(carry)
               :
               : "memory");
  return carry;
}

// An address in the program's segment, as DOS takes it in DX.
inline std::uint16_t Offset(const void* address) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(address));
}

// The address of one of the program's handlers in its segment.
inline std::uint16_t CodeOffset(void (*handler)()) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler));
}

inline std::uint16_t CodeSegment() {
  std::uint16_t segment = 0;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// segment:offset of one of the program's handlers, as an interrupt vector.
inline std::uint32_t FarAddress(void (*handler)()) {
  return (std::uint32_t{CodeSegment()} << 16) | CodeOffset(handler);
}

// AH=25h: points interrupt `interrupt` at `handler`, a segment:offset.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a swap narrows, which -Wconversion reports
inline void SetVector(std::uint8_t interrupt, std::uint32_t handler) {
  const auto ax = static_cast<std::uint16_t>(0x2500u | interrupt);
  asm volatile(
      "pushw %%ds\n\t"
      "movw %1, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      :
      : "a"(ax), "b"(static_cast<std::uint16_t>(handler >> 16)),
        "d"(static_cast<std::uint16_t>(handler & 0xFFFFu))
      : "memory");
}
