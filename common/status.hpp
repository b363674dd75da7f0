// SPDX-License-Identifier: MIT
// Error numbers and exit statuses. The exit status of a run is its error
// number: 0 after a complete run, otherwise the number of the first failure.
#pragma once

#include <cstdint>

// A file took fewer bytes than it was handed, or the disk or file can take
// no more.
inline constexpr int ShortWriteError = 101;

// The system reported a device fault during a write; the device-error code
// (0..31) is added to this base (a write fault, code 10, gives 160).
inline constexpr int DeviceErrorBase = 150;
inline constexpr int DeviceErrorLast = DeviceErrorBase + 31;
inline constexpr int WriteFaultCode = 10;

// The run was ended by a console break (Ctrl-C).
inline constexpr int BreakExitStatus = 255;

// The two refusals of the start on MS-DOS. Each writes a line on the
// console before anything else is written. Less free memory than the
// program needs gives DOS's own code for "insufficient memory". A
// processor older than a 386 gives 19, which no other outcome on DOS
// gives: DOS's own error 19 is a device error there, and ends with 150.
// The start's assembly (platform/dos/start.cpp) takes both from here.
inline constexpr int NoMemoryStatus = 8;
inline constexpr int OlderProcessorStatus = 19;

// A system error number that cannot be the exit status as it is: one that
// does not fit in 1..254, or one that would read as an outcome of its own
// (a short write, a device error, a break). No system's own number can end
// with 28 either: it is ENOSPC on POSIX systems, which ends with 101, and
// the out-of-paper device error on Windows and MS-DOS, which ends with 159.
inline constexpr int UnlistedErrorStatus = 28;

// The exit status for a system error number that the platform has not
// already given a meaning of its own: the number itself where it can stand
// for itself, UnlistedErrorStatus where it cannot.
constexpr int StatusForSystemError(std::int64_t number) {
  const bool fits = number >= 1 && number <= 254;
  const bool taken =
      number == ShortWriteError || (number >= DeviceErrorBase && number <= DeviceErrorLast);
  return fits && !taken ? static_cast<int>(number) : UnlistedErrorStatus;
}
