// SPDX-License-Identifier: MIT
#include "app/end_run.hpp"

#include "common/status.hpp"
#include "platform/platform.hpp"

namespace {

// Formats the fixed-width failure line and carries the run to its exit. Each Put helper returns
// the position after what it wrote, so FormatReport chains them through one buffer. EndStopped and
// FailRun both go through EndRun, which flushes first because that flush can still change the
// status.
char* PutDecimal3(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 100 % 10);
  at[1] = static_cast<char>('0' + value / 10 % 10);
  at[2] = static_cast<char>('0' + value % 10);
  return at + 3;
}

char* PutHex4(char* at, unsigned value) {
  const char* digits = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) at[i] = digits[(value >> (12 - 4 * i)) & 0xFu];
  return at + 4;
}

char* PutText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  return at;
}

}  // namespace

void FormatReport(char (&text)[ReportLength], int error, Location where) {
  char* at = PutText(text, "Runtime error ");
  at = PutDecimal3(at, error);
  at = PutText(at, " at ");
  at = PutHex4(at, where.Block);
  *at++ = ':';
  at = PutHex4(at, where.Step);
  // 14 + 3 + 4 + 4 + 1 + 4 + 3 characters fill the 33 bytes exactly.
  PutText(at, ".\r\n");
}

void EndRun(OutputStream& out, int status, bool failed, Location where) {
  Finish(out);
  // Tested before the error, so a break outranks even a failure passed in.
  if (out.BreakSeen) {
    status = BreakExitStatus;
    failed = false;
  } else if (!failed && out.Error != 0) {
    status = out.Error;
    failed = true;
  }
  OsReleaseNotices();
  if (failed) {
    char text[ReportLength];
    FormatReport(text, status, where);
    OsWriteReport(text, ReportLength);
  }
  OsExit(status);
}

void FailRun(OutputStream& out, int error, Location where) { EndRun(out, error, true, where); }

void EndStopped(OutputStream& out, Location where) {
  if (out.BreakSeen) {
    EndRun(out, BreakExitStatus, false, {});
  } else {
    FailRun(out, out.Error, where);
  }
}
