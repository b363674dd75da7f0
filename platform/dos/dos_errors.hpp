// SPDX-License-Identifier: MIT
// How the outcome of a refused DOS write becomes the program's error
// number. It needs no system header, so the mapping is tested on any
// system.
#pragma once

#include <cstdint>

#include "common/status.hpp"

// DOS error codes of a refused write (AH=40h with the carry flag set).
inline constexpr std::uint16_t DosWriteProtect = 19;    // device-error code 0 as a DOS error
inline constexpr std::uint16_t DosGeneralFailure = 31;  // device-error code 12 as a DOS error
inline constexpr std::uint16_t DosDiskFull = 39;        // "insufficient disk space"
// What a write gives after the device-error handler answered Fail.
inline constexpr std::uint16_t DosFailOnDeviceError = 83;

// The device-error handler was not called during the write.
inline constexpr int NoDeviceError = -1;
// The device-error code of a general failure, DOS's own catch-all.
inline constexpr int GeneralFailureCode = 12;

// `code` is the DOS error code of a refused write, not looked at when there
// is `deviceError`: the device-error code (the low byte of DI) that the
// device-error handler saw during the write, or NoDeviceError. A device
// error gives 150 plus its code, whatever the write then gives back, and
// one whose code is past the room there is, 150 plus that of a general
// failure: it is still a device error. A DOS error that stands for a device
// error gives the same. The full disk is the short write.
// Every other code is the error number as it comes, unless it cannot stand
// for itself as an exit status.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a swap narrows, which -Wconversion reports
constexpr int DosErrorNumber(std::uint16_t code, int deviceError) {
  if (deviceError != NoDeviceError) {
    const bool listed = deviceError >= 0 && deviceError <= DeviceErrorLast - DeviceErrorBase;
    return DeviceErrorBase + (listed ? deviceError : GeneralFailureCode);
  }
  if (code == DosDiskFull) return ShortWriteError;
  if (code >= DosWriteProtect && code <= DosGeneralFailure) {
    return DeviceErrorBase + (code - DosWriteProtect);
  }
  return StatusForSystemError(code);
}
