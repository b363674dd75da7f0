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

// A Windows error code is the error number as it comes, with three
// exceptions. The full disk is the short write. The device errors,
// ERROR_WRITE_PROTECT to ERROR_GEN_FAILURE, are 150 plus the code less 19.
// A code that cannot stand for itself as an exit status becomes 28: one
// above 254, one that would read as another outcome (101, 150..181, 255),
// or 0, a failure that gave no code.
constexpr int WindowsErrorNumber(std::uint32_t code) {
  if (code == WindowsHandleDiskFull || code == WindowsDiskFull) return ShortWriteError;
  if (code >= WindowsWriteProtect && code <= WindowsGeneralFailure) {
    return DeviceErrorBase + static_cast<int>(code - WindowsWriteProtect);
  }
  return StatusForSystemError(code);
}
