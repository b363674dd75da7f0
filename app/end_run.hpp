// SPDX-License-Identifier: MIT
// The one way out of the program, for a complete run, a failure and a
// console break alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/output_stream.hpp"

// The byte whose write failed. A data byte has its block, 1..16,384, and
// its step, 1..1,020. A header byte has block 0 and its number, 1..44.
struct Location {
  std::uint16_t Block = 0;
  std::uint16_t Step = 0;
};

// "Runtime error NNN at BBBB:SSSS.\r\n", 33 bytes with no terminator.
inline constexpr std::size_t ReportLength = 33;
void FormatReport(char (&text)[ReportLength], int error, Location where);

// Finishes the output, gives back the signal handling, writes the report
// when a failure ended the run, and exits with `status`. At the normal end
// `where` names the last byte, to which a failure of the final hand-over is
// reported: that failure is never passed off as success. A break met by
// that hand-over ends the run as a break.
[[noreturn]] void EndRun(OutputStream& out, int status, bool failed, Location where);

// Ends the run after a failed write at `where`, with `error` as exit status.
[[noreturn]] void FailRun(OutputStream& out, int error, Location where);

// Ends the run once the stream has stopped at the byte `where`: with the
// break's status and no report, or as the failure of that byte.
[[noreturn]] void EndStopped(OutputStream& out, Location where);
