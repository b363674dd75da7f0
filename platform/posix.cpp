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

void OnBreak(int /*signal*/) { BreakSeen = 1; }

int ErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ShortWriteError;
    case EIO:
      return DeviceErrorBase + WriteFaultCode;
    default:
      return error;
  }
}

}  // namespace

bool OsStdoutIsDevice() {
  struct stat status {};
  return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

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
      // A parent left the descriptor non-blocking. Wait until it can take
      // data; whatever poll reports, the next write tells the real outcome.
      pollfd wait{STDOUT_FILENO, POLLOUT, 0};
      if (poll(&wait, 1, -1) < 0 && errno == EINTR && BreakSeen != 0) return {0, 0};
      continue;
    }
    return {0, ErrorNumber(error)};
  }
}

void OsTakeOverSignals() {
  struct sigaction onBreak {};
  onBreak.sa_handler = OnBreak;  // no SA_RESTART: a break cuts the write off
  sigemptyset(&onBreak.sa_mask);
  sigaction(SIGINT, &onBreak, &SavedInt);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &SavedPipe);
  sigaction(SIGXFSZ, &ignore, &SavedFileSize);
}

void OsRestoreSignals() {
  sigaction(SIGINT, &SavedInt, nullptr);
  sigaction(SIGPIPE, &SavedPipe, nullptr);
  sigaction(SIGXFSZ, &SavedFileSize, nullptr);
}

bool OsBreakPending() { return BreakSeen != 0; }

void OsWriteReport(const char* text, std::size_t length) {
  const ssize_t ignored = write(STDERR_FILENO, text, length);
  static_cast<void>(ignored);
}

void OsExit(int status) { _exit(status); }
