// SPDX-License-Identifier: MIT
// What the program needs of the operating system, and nothing more. One
// source file per system implements these calls, platform/<system>.cpp
// (posix, win32, dos, web), and the build picks it. No system header is
// included here, so the rest of the program cannot reach past it.
//
// Two headers of the system's own complete it. os_limits.hpp says what the
// program may spend (for app/). os_table.hpp keeps the oscillator's tables
// (for tone/). MS-DOS has its own pair, in platform/dos/. Every other
// system shares the pair in platform/hosted/. The build puts that one
// folder on the include path, so the two are included by name alone and
// no source asks which system it is built for.
//
// What one system's file alone needs sits in a folder of the system's
// name, beside the file: platform/win32/, platform/dos/.
#pragma once

#include <cstddef>

// Whether standard output, as inherited, is a character device (a terminal,
// a printer, /dev/null). Pipes, sockets and files are not. A destination
// whose kind cannot be asked counts as a file.
bool OsStdoutIsDevice();

struct OsWriteOutcome {
  std::size_t Taken;  // bytes the system took
  int Error;          // 0, or the error number of a refused write
};

// Hands `count` bytes to standard output in one system write. A refusal
// gives ShortWriteError when the disk or file can take no more,
// DeviceErrorBase plus the fault's code for a device fault, and otherwise
// the system's own error number. An output that is full because it was
// left non-blocking is waited for and written again, never failed. A write
// cut off by a console break comes back with nothing taken and no error;
// the caller learns of the break from OsBreakPending().
OsWriteOutcome OsWriteStdout(const unsigned char* bytes, std::size_t count);

// Takes over the notices the system gives a program while it runs. The
// console break is SIGINT on POSIX, Ctrl-C and Ctrl-Break on Windows, and
// INT 23h on DOS. A device error is Windows' critical-error box, or INT 24h
// on DOS. On POSIX a vanished reader and a file-size limit are SIGPIPE and
// SIGXFSZ. While the run lasts, a break is only recorded, for
// OsBreakPending. A device error fails the write rather than ask the user.
// A vanished reader or a size limit shows as a failed write, rather than
// end the process without a word. A console break that the process was
// started with ignored, or disabled, stays so. On DOS it also makes
// standard input the console, which DOS's break check reads, and it makes
// no DOS call before both handlers are in place.
void OsTakeOverNotices();

// Ends the run's own handling of the notices once the run has decided how
// it ends. A notice that arrives from then on cannot change the exit
// status, or end the process before OsExit. The system's own handling
// comes back as it was where that leaves no gap before OsExit: POSIX holds
// the signals pending until the process ends. On DOS the system's handlers
// come back from the program segment prefix as the program ends. On
// Windows the program's console handler cannot be removed without such a
// gap, so it stays in place and changes nothing.
void OsReleaseNotices();

// Whether a console break has arrived since OsTakeOverNotices.
bool OsBreakPending();

// Writes the failure report to standard error in one write. Its own failure
// is not reported, and does not end the process by a signal: the exit
// status still tells. Only OsExit may follow it.
void OsWriteReport(const char* text, std::size_t length);

// Ends the process with an 8-bit exit status.
[[noreturn]] void OsExit(int status);
