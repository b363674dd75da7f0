// SPDX-License-Identifier: MIT
// What TONEGEN.COM is documented to do before its run begins (TONEGEN.TXT,
// "WHAT IT NEEDS"), as the DOS tests expect it.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.hpp"

// The free memory it needs: its own 64 KiB segment and two more of 64 KiB
// for the walk's tables, counted from its program segment prefix, in
// paragraphs of 16 bytes as DOS counts it.
// With less it writes NoMemoryLine to the console and ends with
// NoMemoryStatus, 8.
inline constexpr unsigned NeededKiB = 192;
inline constexpr std::uint16_t NeededParagraphs = NeededKiB * 1024 / 16;
inline const std::string NoMemoryLine =
    "TONEGEN needs " + std::to_string(NeededKiB) + " KiB of free memory.\r\n";

// On an 8086, 8088, 80186 or 286 it writes this line to the console and
// ends with OlderProcessorStatus, 19, a code that no other outcome gives.
inline const std::string OlderProcessorLine = "TONEGEN needs a 386 or later.\r\n";
