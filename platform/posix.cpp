// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems. Standard output is descriptor 1 as
// inherited, the console break is SIGINT, and a device fault is EIO.
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/status.hpp"
#include "platform/platform.hpp"

namespace {

volatile std::sig_atomic_t BreakSeen = 0;

struct sigaction SavedInt, SavedPipe, SavedFileSize;

void OnSigint(int /*signal*/) { BreakSeen = 1; }

// ENOSPC ends with 101, so no errno can end as UnlistedErrorStatus itself.
static_assert(ENOSPC == UnlistedErrorStatus);

int ErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ShortWriteError;
    case EIO:
      return DeviceErrorBase + WriteFaultCode;
    default:
      return StatusForSystemError(error);
  }
}

// Waits until standard output can take data, when a parent left it
// non-blocking and it is full. Returns 0 to write again, -1 for a break, or
// the errno of a wait that failed. SIGINT stays blocked from the test of
// the flag until ppoll waits, so a break that comes in between cannot be
// missed and leave the run waiting on a reader that never drains.
int WaitForRoom() {
  sigset_t interrupt;
  sigset_t saved;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, &saved);
  int outcome = -1;
  if (BreakSeen == 0) {
    pollfd room{STDOUT_FILENO, POLLOUT, 0};
    if (ppoll(&room, 1, nullptr, &saved) >= 0) {
      outcome = 0;
    } else if (errno != EINTR) {
      outcome = errno;
    } else {
      outcome = BreakSeen != 0 ? -1 : 0;
    }
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return outcome;
}

}  // namespace

bool OsStdoutIsDevice() {
  struct stat status {};
  return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

// A break that comes after the caller's last test of the flag and before
// the write starts is seen only once that write returns: no blocking write
// can be entered with the flag tested atomically.
OsWriteOutcome OsWriteStdout(const unsigned char* bytes, std::size_t count) {
  for (;;) {
    const ssize_t taken = write(STDOUT_FILENO, bytes, count);
    if (taken >= 0) return {static_cast<std::size_t>(taken), 0};
    const int error = errno;
    if (error == EINTR) {
      if (BreakSeen != 0) return {0, 0};
      continue;  // some other handler's signal; nothing was written
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
      const int waited = WaitForRoom();
      if (waited < 0) return {0, 0};
      if (waited > 0) return {0, ErrorNumber(waited)};
      continue;  // whatever the wait saw, the next write tells the outcome
    }
    return {0, ErrorNumber(error)};
  }
}

// The signals whose handling the run takes over.
const int TakenOver[] = {SIGINT, SIGPIPE, SIGXFSZ};

void OsTakeOverNotices() {
  // A SIGINT that is ignored at start, as in a background job of a script,
  // was meant to be ignored: a Ctrl-C for the foreground must leave this
  // run alone. It stays ignored, and the run completes.
  sigaction(SIGINT, nullptr, &SavedInt);
  if (SavedInt.sa_handler != SIG_IGN) {
    struct sigaction onBreak {};
    onBreak.sa_handler = OnSigint;  // no SA_RESTART: a break cuts the write off
    sigemptyset(&onBreak.sa_mask);
    sigaction(SIGINT, &onBreak, nullptr);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &SavedPipe);
  sigaction(SIGXFSZ, &ignore, &SavedFileSize);
}

void OsReleaseNotices() {
  // By now the run has decided how it ends. The signals are held back
  // before their handling is given back, so that one arriving from here on
  // stays pending until the process ends and cannot turn the decided exit
  // status, or a lost report, into death by signal.
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : TakenOver) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, nullptr);
  sigaction(SIGINT, &SavedInt, nullptr);
  sigaction(SIGPIPE, &SavedPipe, nullptr);
  sigaction(SIGXFSZ, &SavedFileSize, nullptr);
}

bool OsBreakPending() { return BreakSeen != 0; }

void OsWriteReport(const char* text, std::size_t length) {
  // Standard error may be the same gone pipe or full file as standard
  // output. SIGPIPE and SIGXFSZ are held back since OsReleaseNotices, so
  // the exit status still tells.
  const ssize_t ignored = write(STDERR_FILENO, text, length);
  static_cast<void>(ignored);
}

void OsExit(int status) { _exit(status); }
