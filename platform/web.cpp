// SPDX-License-Identifier: MIT
// The platform layer in a web page, built to WebAssembly. The page is the
// system: standard output is one buffer the size of the whole file, part
// of the module's memory from the moment the page instantiates it, so the
// run allocates nothing and makes no call out for its writes; the page
// takes a view of the bytes once the run has ended. Nothing here can be a
// device, and no break or device error can arrive. The report line and the
// exit status are what the page shows.
#include <cstddef>
#include <cstring>

#include "common/run_length.hpp"
#include "common/status.hpp"
#include "platform/platform.hpp"

namespace {

// The page's copy of standard output. A run that wrote more than the file
// would find it full, as a file on a full disk.
unsigned char Output[FileLength];
std::size_t OutputTaken = 0;

// The report line, as a failure would write it to standard error.
constexpr std::size_t ReportRoom = 64;
char Report[ReportRoom];
std::size_t ReportTaken = 0;

}  // namespace

// The page's own function, imported by the module: records the status and
// leaves the run, unwinding it, so that it never returns here.
extern "C" [[noreturn]] void PageExit(int status)
    __attribute__((import_module("page"), import_name("exit")));

// What the page reads once the run has ended.
extern "C" __attribute__((export_name("output"))) const unsigned char* PageOutput() {
  return Output;
}
extern "C" __attribute__((export_name("output_length"))) std::size_t PageOutputLength() {
  return OutputTaken;
}
// The length of the whole file, which a complete run leaves in the buffer.
extern "C" __attribute__((export_name("file_length"))) std::size_t PageFileLength() {
  return FileLength;
}
extern "C" __attribute__((export_name("report"))) const char* PageReport() { return Report; }
extern "C" __attribute__((export_name("report_length"))) std::size_t PageReportLength() {
  return ReportTaken;
}

bool OsStdoutIsDevice() { return false; }

OsWriteOutcome OsWriteStdout(const unsigned char* bytes, std::size_t count) {
  const std::size_t room = FileLength - OutputTaken;
  if (room == 0) return {0, ShortWriteError};
  const std::size_t taken = count < room ? count : room;
  // The hand-over copied at once: with bulk memory, one instruction.
  std::memcpy(Output + OutputTaken, bytes, taken);
  OutputTaken += taken;
  return {taken, 0};
}

void OsTakeOverNotices() {}

void OsReleaseNotices() {}

bool OsBreakPending() { return false; }

void OsWriteReport(const char* text, std::size_t length) {
  std::size_t kept = 0;
  for (; kept < length && kept < ReportRoom; ++kept) Report[kept] = text[kept];
  ReportTaken = kept;
}

void OsExit(int status) { PageExit(status & 0xff); }
