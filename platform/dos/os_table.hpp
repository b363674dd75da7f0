// SPDX-License-Identifier: MIT
// The two tables of 65,536 bytes that the oscillator's walk draws from, on
// MS-DOS: a whole segment each, the two after the program's own, which the
// start's memory check (DosMemoryKiB in start.cpp) has found free. FS and
// GS hold them: the compiler never uses those two (the build has no stack
// protector and the program no thread-local data), an interrupt handler
// gives back every register it does not answer in, and OsTablesOpen loads
// them again as each block's walk begins, so a DOS call between blocks
// could not leave them wrong either. g++ has no way to name another
// segment in C++, so the accesses are written in assembly, as
// instructions of a 386.
#pragma once

#include <cstdint>

// Puts the tables' segments, 1000h and 2000h paragraphs above the
// program's, in FS and GS.
inline void OsTablesOpen() {
  std::uint16_t segment = 0;
  asm("movw %%ds, %0" : "=r"(segment));
  const auto first = static_cast<std::uint16_t>(segment + 0x1000u);
  const auto second = static_cast<std::uint16_t>(segment + 0x2000u);
  asm volatile("movw %0, %%fs\n\tmovw %1, %%gs" : : "r"(first), "r"(second));
}

// Sets entry `at` of table 0 or 1.
inline void OsTablePut(int table, std::uint16_t at, std::int8_t value) {
  if (table == 0) {
    asm volatile("movb %1, %%fs:(%0)" : : "r"(std::uint32_t{at}), "q"(value));
  } else {
    asm volatile("movb %1, %%gs:(%0)" : : "r"(std::uint32_t{at}), "q"(value));
  }
}

// Entry `at` of table 0 or 1, widened with its sign as it is read. `at`
// is taken in SI, whose 16 bits address the segment as they stand, where
// a 32-bit address would first need them widened.
template <int table>
inline std::int16_t OsTableAt(std::uint16_t at) {
  std::int16_t value = 0;
  if constexpr (table == 0) {
    asm volatile("movsbw %%fs:(%1), %0" : "=r"(value) : "S"(at));
  } else {
    asm volatile("movsbw %%gs:(%1), %0" : "=r"(value) : "S"(at));
  }
  return value;
}
