// SPDX-License-Identifier: MIT
// The platform layer on Windows. Standard output is the inherited
// STD_OUTPUT_HANDLE, the console break is Ctrl-C and Ctrl-Break as console
// control events, and the device-error notice is the system's critical-error
// message box.
#include <atomic>
#include <cstddef>

#include <windows.h>

#include "platform/platform.hpp"
#include "platform/win32/win32_errors.hpp"

namespace {

static_assert(WindowsWriteProtect == ERROR_WRITE_PROTECT &&
              WindowsGeneralFailure == ERROR_GEN_FAILURE &&
              WindowsHandleDiskFull == ERROR_HANDLE_DISK_FULL &&
              WindowsDiskFull == ERROR_DISK_FULL);

// Set by the control handler, which Windows runs on a thread of its own,
// and read by the run at each hand-over.
std::atomic<bool> BreakSeen{false};

// The thread that makes the hand-overs, so that a break can cut off a write
// that is blocked on a full pipe. Never closed: a handler that is already
// running may still use it while the run ends.
HANDLE RunThread = nullptr;

UINT SavedErrorMode = 0;

// Set once the run has decided how it ends. From then on the handler takes
// the events and does nothing, so that a late one cannot end the process
// with STATUS_CONTROL_C_EXIT in place of the decided status.
std::atomic<bool> Decided{false};

// Handlers between their test of Decided and their return. A handler
// counts itself in before it tests Decided. OsReleaseNotices sets Decided
// before it waits for the count to be 0. Both are sequentially consistent,
// so either the handler sees Decided or the wait sees the handler. So no
// handler that began before the decision can still cancel a write once
// the report is being written.
std::atomic<int> InHandler{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ++InHandler;
  if (!Decided) {
    BreakSeen = true;
    if (RunThread != nullptr) CancelSynchronousIo(RunThread);
  }
  --InHandler;
  return TRUE;  // handled: the run ends itself at its next hand-over
}

}  // namespace

bool OsStdoutIsDevice() {
  // A handle that is missing or cannot be asked gives FILE_TYPE_UNKNOWN and
  // so counts as a file.
  return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

OsWriteOutcome OsWriteStdout(const unsigned char* bytes, std::size_t count) {
  // WriteFile passes the bytes through untouched: there is no text mode
  // below the C runtime, which the data never goes through.
  DWORD taken = 0;
  const BOOL written =
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, static_cast<DWORD>(count), &taken, nullptr);
  if (written != FALSE) return {taken, 0};
  const DWORD code = GetLastError();
  if (BreakSeen) return {0, 0};  // cut off by the break, or failed with it pending
  return {0, WindowsErrorNumber(code)};
}

void OsTakeOverNotices() {
  // Without it a break still ends the run, only not inside a blocked write.
  RunThread = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
  // A drive that is not ready must fail the write at once instead of
  // asking the user.
  SavedErrorMode = GetErrorMode();
  SetErrorMode(SavedErrorMode | SEM_FAILCRITICALERRORS);
  // A process started with Ctrl-C disabled keeps it so. The system then
  // calls no handler for CTRL_C_EVENT, and adding ours does not change
  // that. Ctrl-Break, which cannot be disabled, still ends the run.
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  // A vanished reader already shows as a failed write here. There is no
  // signal to put aside.
}

void OsReleaseNotices() {
  // The handler stays in the list, inert, until the process ends. Removed,
  // it would leave a gap before ExitProcess in which the system's own
  // handling ends the process. Windows has no way to hold an event back as
  // POSIX holds a signal, and an inert handler is what comes nearest.
  Decided = true;
  while (InHandler != 0) SwitchToThread();
  SetErrorMode(SavedErrorMode);
}

bool OsBreakPending() { return BreakSeen; }

void OsWriteReport(const char* text, std::size_t length) {
  DWORD ignored = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &ignored, nullptr);
}

void OsExit(int status) { ExitProcess(static_cast<UINT>(status)); }
