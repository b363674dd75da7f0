// SPDX-License-Identifier: MIT
#include "tests/shell.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "tests/scratch.hpp"

namespace {

// In the child: standard input from /dev/null, standard output on `out`
// (or closed), standard error to the scratch folder's file. Never returns.
[[noreturn]] void ExecShell(const std::string& script, int out) {
  const std::string errPath = ScratchDir() + "/.stderr";
  const int in = open("/dev/null", O_RDONLY);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // _exit skips static destructors: the child has a copy of the parent's scratch object, and a
  // plain exit would delete the folder under the parent.
  if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(127);
  if (out < 0) {
    close(1);
  } else if (dup2(out, 1) < 0) {
    _exit(127);
  }
  // A spare copy of a pipe's writing end would hold off end of file even after the script closes
  // its standard output. Numbers up to 2 are the standard streams themselves and stay.
  for (const int fd : {in, out, err})
    if (fd > 2) close(fd);
  if (chdir(ScratchDir().c_str()) != 0) _exit(127);
  // Every case starts from the dispositions a shell gets from a terminal,
  // whatever the test runner was given; a case that wants others sets them.
  for (const int number : {SIGINT, SIGPIPE, SIGXFSZ}) std::signal(number, SIG_DFL);
  execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

pid_t StartShell(const std::string& script, int out) {
  ScratchDir();  // made here, not in the child
  const pid_t child = fork();
  if (child == 0) ExecShell(script, out);
  // While this copy of a pipe's writing end stayed open, the caller's reads would never meet end
  // of file. It is closed even if fork failed.
  if (out >= 0) close(out);
  return child;
}

CommandResult WaitShell(pid_t child) {
  CommandResult result;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Each shell truncates this same file at its start, so starting another before this wait would
  // lose the first one's errors.
  result.Err = ReadFile(ScratchDir() + "/.stderr");
  return result;
}

CommandResult RunShell(const std::string& script) {
  const std::string outPath = ScratchDir() + "/.stdout";
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return {};
  CommandResult result = WaitShell(StartShell(script, out));
  result.Out = ReadFile(outPath);
  return result;
}

bool WaitFor(const std::function<bool()>& event) {
  for (int i = 0; i < 6000; ++i) {
    if (event()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool WaitInSystemCall(pid_t pid, const std::vector<long>& numbers) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  return WaitFor([&] {
    const std::string now = ReadFile(path);
    char* end = nullptr;
    const long number = std::strtol(now.c_str(), &end, 10);
    // A running process shows a word without digits; strtol then leaves end at the start, which
    // keeps its 0 from passing for system call 0.
    return end != now.c_str() && std::find(numbers.begin(), numbers.end(), number) != numbers.end();
  });
}

bool HasEnded(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child for WaitShell to reap. With WNOHANG the call also succeeds while the
  // child runs, leaving si_pid 0, hence the comparison.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

bool EndsSoon(pid_t pid) {
  return WaitFor([pid] { return HasEnded(pid); });
}

void ReadUpTo(int fd, std::string& out, std::size_t limit) {
  char chunk[4096];
  while (out.size() < limit) {
    // Bytes past the limit stay in the pipe: for 5000, a full first read of 4096 is followed by a
    // request for 904.
    const ssize_t got = read(fd, chunk, std::min(sizeof chunk, limit - out.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    out.append(chunk, static_cast<std::size_t>(got));
  }
}

// No string reaches the largest size_t, so only end of file or an error stops the reading.
void ReadToEnd(int fd, std::string& out) { ReadUpTo(fd, out, static_cast<std::size_t>(-1)); }

std::size_t Held(int fd) {
  int held = 0;
  return ioctl(fd, FIONREAD, &held) == 0 ? static_cast<std::size_t>(held) : 0;
}
