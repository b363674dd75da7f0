// SPDX-License-Identifier: MIT
// What the program may spend of the system's resources on MS-DOS, where
// code, data, buffers and stack share one 64 KiB segment. The build puts
// this folder on the include path of the program.
#pragma once

#include <cstdint>

// Blocks generated ahead of their writing: 16 blocks are 16,320 bytes,
// which leave room in the segment for the code, the oscillator's scratch
// and a stack well above the 8 KiB that the linker script insists on. A
// deeper look-ahead would gain nothing here: every hand-over is one DOS
// call of 128 bytes however the blocks are made.
inline constexpr std::uint16_t OsBlocksAhead = 16;
