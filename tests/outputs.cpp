// SPDX-License-Identifier: MIT
#include "tests/outputs.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Reads `fd`, the test's end of the output, to its end while `shell` runs.
CommandResult ReadWhileRunning(pid_t shell, int fd) {
  std::string out;
  ReadToEnd(fd, out);  // on a terminal it ends with EIO: the last holder has gone
  close(fd);
  CommandResult result = WaitShell(shell);
  result.Out = out;
  return result;
}

// Standard output on a device, which the test cannot read back.
CommandResult RunOnDevice(const char* path, const std::string& script) {
  const int device = open(path, O_WRONLY | O_CLOEXEC);
  if (device < 0) return {};
  return WaitShell(StartShell(script, device));
}

}  // namespace

CommandResult RunInto(Into output, const std::string& script) {
  int ends[2] = {-1, -1};  // the test's end, the shell's end
  switch (output) {
    case Into::File:
      return RunShell(script);
    case Into::Pipe:
      if (pipe2(ends, O_CLOEXEC) != 0) return {};
      return ReadWhileRunning(StartShell(script, ends[1]), ends[0]);
    case Into::Socket:
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {};
      return ReadWhileRunning(StartShell(script, ends[1]), ends[0]);
    case Into::Terminal: {
      ends[0] = open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0) return {};
      const char* name = ptsname(ends[0]);
      ends[1] = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
      termios mode{};
      if (ends[1] < 0 || tcgetattr(ends[1], &mode) != 0) return {};
      cfmakeraw(&mode);
      if (tcsetattr(ends[1], TCSANOW, &mode) != 0) return {};
      return ReadWhileRunning(StartShell(script, ends[1]), ends[0]);
    }
    case Into::NullDevice:
      return RunOnDevice("/dev/null", script);
    case Into::FullDevice:
      return RunOnDevice("/dev/full", script);
    case Into::Closed:
      return WaitShell(StartShell(script, -1));
  }
  return {};
}
