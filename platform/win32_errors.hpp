// SPDX-License-Identifier: MIT
// How the Windows error code of a refused write becomes the program's error
// number. It needs no system header, so the mapping is tested on any system;
// platform/win32.cpp checks the codes below against the system's names.
#pragma once

#include <cstdint>

#include "common/status.hpp"

inline constexpr std::uint32_t WindowsWriteProtect =
    19;  // ERROR_WRITE_PROTECT: device-error code 0
inline constexpr std::uint32_t WindowsGeneralFailure =
    31;  // ERROR_GEN_FAILURE: device-error code 12
inline constexpr std::uint32_t WindowsHandleDiskFull = 39;  // ERROR_HANDLE_DISK_FULL
inline constexpr std::uint32_t WindowsDiskFull = 112;       // ERROR_DISK_FULL

// Windows' error codes descend from the original system's, so they are the
// error numbers as they come, but for the full disk, the device errors, and
// codes that cannot stand for themselves as an exit status: those above
// 254, those that would read as another outcome (101, 150..181, 255), and a
// failure that gives no code at all.
constexpr int WindowsErrorNumber(std::uint32_t code) {
  if (code == WindowsHandleDiskFull || code == WindowsDiskFull) return ShortWriteError;
  if (code >= WindowsWriteProtect && code <= WindowsGeneralFailure) {
    return DeviceErrorBase + static_cast<int>(code - WindowsWriteProtect);
  }
  return StatusForSystemError(code);
}
