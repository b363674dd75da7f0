// What the program needs of the operating system, and nothing more. One
// source file per system implements these; the build picks it. No system
// header is included here, so the rest of the program cannot reach past it.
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

// Put the program's own handling of the console break in place for the run,
// make a device error fail the write rather than ask the user, and make a
// vanished reader or a file-size limit show as a failed write rather than
// end the process without a word. A console break that the process was
// started with ignored stays ignored.
void OsTakeOverSignals();

// Give back what OsTakeOverSignals replaced, as it was, once the run has
// decided how it ends: a signal or event that arrives from then on cannot
// change the exit status or end the process before OsExit.
void OsRestoreSignals();

// Whether a console break has arrived since OsTakeOverSignals.
bool OsBreakPending();

// Writes the failure report to standard error in one write. Its own failure
// is not reported, and does not end the process by a signal: the exit
// status still tells. Only OsExit may follow it.
void OsWriteReport(const char* text, std::size_t length);

// Ends the process with an 8-bit exit status.
[[noreturn]] void OsExit(int status);
