// SPDX-License-Identifier: MIT
// The two tables of 65,536 bytes that the oscillator's walk draws from, on
// every system but MS-DOS. They are one array of the program's own. The
// two entries of an index stand side by side, so that the walk's two reads
// of an index meet one line of the cache. It is included by name alone
// (platform/platform.hpp says how the build picks it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Defined once, in os_table.cpp, so that it is zeroed memory of the
// process's own rather than bytes of the file: a PE linker stores an inline
// variable's zeros in the image.
extern std::array<std::int8_t, 0x20000> OsTables;

// Makes the tables reachable; here they always are.
inline void OsTablesOpen() {}

// Sets entry `at` of table 0 or 1.
inline void OsTablePut(int table, std::uint16_t at, std::int8_t value) {
  OsTables[2 * std::size_t{at} + static_cast<std::size_t>(table)] = value;
}

// Entry `at` of table 0 or 1, widened with its sign.
template <int table>
inline std::int16_t OsTableAt(std::uint16_t at) {
  return OsTables[2 * std::size_t{at} + table];
}
