// SPDX-License-Identifier: MIT
// What the program may spend of the system's resources, on systems with
// memory to spare: POSIX and Windows. The build puts the folder of the
// system's own os_limits.hpp on the include path of the program.
#pragma once

#include <cstdint>

// Blocks generated ahead of their writing: 64 blocks are 65,280 bytes,
// about a pipe's capacity, so a reader is woken for long runs of writes
// rather than after every block.
inline constexpr std::uint16_t OsBlocksAhead = 64;
