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

// A code that does not fit in an 8-bit exit status (or a failure that gives
// no code at all) ends the run with 31. No other failure can give 31: codes
// 19 to 31 are the device errors, which end with 150 and up, so the status
// is free; and 31 is the old "general failure", which is what the user can
// still be told about such a code.
inline constexpr int UnlistedErrorStatus = 31;

// Windows' error codes descend from the original system's, so they are the
// error numbers as they come, but for the full disk, the device errors, and
// codes too large for an exit status.
constexpr int WindowsErrorNumber(std::uint32_t code) {
  if (code == WindowsHandleDiskFull || code == WindowsDiskFull) return ShortWriteError;
  if (code >= WindowsWriteProtect && code <= WindowsGeneralFailure) {
    return DeviceErrorBase + static_cast<int>(code - WindowsWriteProtect);
  }
  if (code >= 1 && code <= 254) return static_cast<int>(code);
  return UnlistedErrorStatus;
}
