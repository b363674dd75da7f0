// SPDX-License-Identifier: MIT
// The few real-mode primitives that the DOS platform file and the DOS test
// driver share: a DOS call through the four general registers, addresses
// in the program's one segment, and setting an interrupt vector, through
// DOS or straight into the table. A vector is held as segment:offset in
// one 32-bit word, segment in the high half.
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

// Stores `vector` into the interrupt table at 0000:4*number, with
// interrupts off so that no interrupt finds half of it. It makes no DOS
// call, so DOS cannot look for a break in it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a swap narrows, which -Wconversion reports
inline void WriteVector(std::uint8_t number, std::uint32_t vector) {
  const std::uint32_t at = 4u * number;
  asm volatile(
      "pushfw\n\t"
      "cli\n\t"
      "pushw %%es\n\t"
      "pushw $0\n\t"
      "popw %%es\n\t"
      "movw %w1, %%es:(%0)\n\t"
      "movw %w2, %%es:2(%0)\n\t"
      "popw %%es\n\t"
      "popfw"
      :
      : "r"(at), "r"(static_cast<std::uint16_t>(vector & 0xFFFFu)),
        "r"(static_cast<std::uint16_t>(vector >> 16))
      : "memory", "cc");
}
