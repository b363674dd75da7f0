// SPDX-License-Identifier: MIT
// What TONEGEN.COM is documented to do before its run begins (TONEGEN.TXT,
// "WHAT IT NEEDS"), as the DOS tests expect it.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.hpp"

// The exit codes of the start's two refusals, as the manual gives them:
// DOS's own code for "insufficient memory", and 19. The program takes
// them from common/status.hpp, and must agree.
inline constexpr int NoMemoryExit = 8;
inline constexpr int OlderProcessorExit = 19;
static_assert(NoMemoryExit == NoMemoryStatus, "the program's code for too little memory");
static_assert(OlderProcessorExit == OlderProcessorStatus,
              "the program's code for an older processor");

// The free memory it needs: its own 64 KiB segment and two more of 64 KiB
// for the walk's tables, counted from its program segment prefix, in
// paragraphs of 16 bytes as DOS counts it.
// With less it writes NoMemoryLine to the console and ends with
// NoMemoryExit.
inline constexpr unsigned NeededKiB = 192;
inline constexpr std::uint16_t NeededParagraphs = NeededKiB * 1024 / 16;
inline const std::string NoMemoryLine =
    "TONEGEN needs " + std::to_string(NeededKiB) + " KiB of free memory.\r\n";

// On an 8086, 8088, 80186 or 286 it writes this line to the console and
// ends with OlderProcessorExit, a code that no other outcome gives.
inline const std::string OlderProcessorLine = "TONEGEN needs a 386 or later.\r\n";
