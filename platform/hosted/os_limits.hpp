// SPDX-License-Identifier: MIT
// What the program may spend of the system's resources, on every system
// with memory to spare, which is every system but MS-DOS. It is included
// by name alone (platform/platform.hpp says how the build picks it).
#pragma once

#include <cstdint>

// Blocks generated ahead of their writing: 64 blocks are 65,280 bytes,
// about a pipe's capacity, so a reader is woken for long runs of writes
// rather than after every block.
inline constexpr std::uint16_t OsBlocksAhead = 64;
