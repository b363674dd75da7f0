// SPDX-License-Identifier: MIT
// The two tables of 32,768 16-bit entries that the oscillator's walk reads
// its rates from, on every system but MS-DOS. They are one array of the
// program's own. The two entries of a place stand side by side, so that
// the walk's two reads of a place meet one line of the cache. It is
// included by name alone (platform/platform.hpp says how the build picks
// it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Defined once, in os_table.cpp, so that it is zeroed memory of the
// process's own rather than bytes of the file: a PE linker stores an inline
// variable's zeros in the image.
extern std::array<std::uint16_t, 0x10000> OsTables;

// The bytes of a round of the walk, and the catch-up additions that its
// bytes make one by one before they count the rest. More of either take
// fewer instructions and more code. The web page loads this code, and
// longer rounds, or 16 additions, made the generation no faster here.
inline constexpr std::uint16_t OsRoundBytes = 4;
inline constexpr std::size_t OsSingleAdditions = 8;

// Whether the walk's catch-up is laid out in line, as most walking bytes
// make one: no faster generation here.
inline constexpr bool OsCatchUpInLine = false;

// The words of four bytes that the steady regime makes a round. Four
// take fewer instructions here than eight.
inline constexpr std::size_t OsSteadyWords = 4;

// Stores the low byte of the walk's level as its byte.
inline void OsPutLowByte(std::uint8_t& to, std::int16_t level) {
  to = static_cast<std::uint8_t>(static_cast<std::uint16_t>(level) & 0xFFu);
}

// Makes the tables reachable; here they always are.
inline void OsTablesOpen() {}

// Sets the entry of table 0 or 1 at `offset`, which is the entry's place
// times 2.
inline void OsTablePut(int table, std::uint16_t offset, std::uint16_t value) {
  OsTables[std::size_t{offset} + static_cast<std::size_t>(table)] = value;
}

// The entry of table 0 or 1 at `offset`, or `ahead` offsets after it.
template <int table, std::uint16_t ahead = 0>
inline std::uint16_t OsTableAt(std::uint16_t offset) {
  const std::size_t at = std::size_t{offset} + std::size_t{ahead} + std::size_t{table};
  return OsTables[at];
}

// `value` less the entry of table 0 or 1 at `offset`, or `ahead` offsets
// after it, modulo 65,536.
template <int table, std::uint16_t ahead = 0>
inline std::uint16_t OsLessTableAt(std::uint16_t value, std::uint16_t offset) {
  return static_cast<std::uint16_t>(value - OsTableAt<table, ahead>(offset));
}
