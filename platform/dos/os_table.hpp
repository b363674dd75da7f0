// SPDX-License-Identifier: MIT
// The two tables of 32,768 16-bit entries that the oscillator's walk reads
// its rates from, on MS-DOS. Each is a whole segment. They are the two
// after the program's own, which the start's memory check (DosMemoryKiB in
// start.cpp) has found free. The linker script (com.ld) places them, and checks that
// they fit. FS and GS hold them. The compiler never uses those two: the
// build has no stack protector and the program no thread-local data. An
// interrupt handler gives back every register it does not answer in.
// OsTablesOpen loads them again as each block's walk begins, so a DOS call
// between blocks could not leave them wrong either. g++ has no way to name
// another segment in C++, so the accesses are written in assembly, as
// instructions of a 386.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of a round of the walk, and the catch-up additions that its
// bytes make one by one before they count the rest. More of either take
// fewer instructions and more code. The program must load in 32 KiB
// (com.ld): rounds of 16 would not.
inline constexpr std::uint16_t OsRoundBytes = 8;
inline constexpr std::size_t OsSingleAdditions = 16;

// Whether the walk's catch-up is laid out in line, as most walking bytes
// make one: fewer instructions here.
inline constexpr bool OsCatchUpInLine = true;

// The words of four bytes that the steady regime makes a round. Sixteen
// count one round for 64 bytes; 32 gained nothing more.
inline constexpr std::size_t OsSteadyWords = 16;

// Stores the low byte of the walk's level as its byte. As a byte register
// is named here for the level itself, g++ keeps the level in one, AX to
// DX, rather than in another register that it copies for every store.
inline void OsPutLowByte(std::uint8_t& to, std::int16_t level) {
  asm("movb %b1, %0" : "=m"(to) : "q"(level));
}

// Puts the tables' segments in FS and GS. com.ld gives their distance
// from the program's segment, in paragraphs.
inline void OsTablesOpen() {
  std::uint16_t segment = 0;
  asm volatile(
      "movw %%ds, %0\n\t"
      "addw $__first_table_segment, %0\n\t"
      "movw %0, %%fs\n\t"
      "movw %%ds, %0\n\t"
      "addw $__second_table_segment, %0\n\t"
      "movw %0, %%gs"
      : "=&r"(segment));
}

// Sets the entry of table 0 or 1 at `offset`, the entry's place times 2,
// its address in the table's segment.
inline void OsTablePut(int table, std::uint16_t offset, std::uint16_t value) {
  if (table == 0) {
    asm volatile("movw %1, %%fs:(%0)" : : "r"(std::uint32_t{offset}), "r"(value));
  } else {
    asm volatile("movw %1, %%gs:(%0)" : : "r"(std::uint32_t{offset}), "r"(value));
  }
}

// The entry of table 0 or 1 at `offset`, or `ahead` offsets after it.
// `offset` is taken in SI, whose 16 bits address the segment as they
// stand, where a 32-bit address would first need them widened. `ahead` is
// the instruction's displacement, so that the entries of a round of bytes
// are read from one register.
template <int table, std::uint16_t ahead = 0>
inline std::uint16_t OsTableAt(std::uint16_t offset) {
  std::uint16_t value = 0;
  if constexpr (table == 0) {
    asm volatile("movw %%fs:%c2(%1), %0" : "=r"(value) : "S"(offset), "i"(ahead));
  } else {
    asm volatile("movw %%gs:%c2(%1), %0" : "=r"(value) : "S"(offset), "i"(ahead));
  }
  return value;
}

// `value` less the entry of table 0 or 1 at `offset`, or `ahead` offsets
// after it, modulo 65,536: one instruction that subtracts the entry where
// it is, where a read and a subtraction would be two.
template <int table, std::uint16_t ahead = 0>
inline std::uint16_t OsLessTableAt(std::uint16_t value, std::uint16_t offset) {
  if constexpr (table == 0) {
    asm volatile("subw %%fs:%c2(%1), %0" : "+r"(value) : "S"(offset), "i"(ahead));
  } else {
    asm volatile("subw %%gs:%c2(%1), %0" : "+r"(value) : "S"(offset), "i"(ahead));
  }
  return value;
}
