#include "tests/run_command.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Removed with everything in it when the test process ends.
struct Scratch {
  std::string Path;
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    Path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tonegen-test-XXXXXX";
    if (mkdtemp(Path.data()) == nullptr) std::abort();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

}  // namespace

const std::string& ScratchDir() {
  static const Scratch scratch;
  return scratch.Path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

// In the child: standard input from /dev/null, standard output on `out`,
// standard error to the scratch folder's file, and the environment that
// names the binary and the suite's helpers. Never returns.
[[noreturn]] void ExecShell(const std::string& script, int out) {
  const std::string errPath = ScratchDir() + "/.stderr";
  const int in = open("/dev/null", O_RDONLY);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  for (const int fd : {in, out, err})
    if (fd > 2) close(fd);
  if (chdir(ScratchDir().c_str()) != 0) _exit(127);
  // Every case starts from the dispositions a shell gets from a terminal,
  // whatever the test runner was given; a case that wants others sets them.
  for (const int number : {SIGINT, SIGPIPE, SIGXFSZ}) std::signal(number, SIG_DFL);
  setenv("TONEGEN", TONEGEN_BINARY, 1);
#ifdef TONEGEN_WRITE_PROBE
  setenv("WRITE_PROBE", TONEGEN_WRITE_PROBE, 1);
  setenv("ALLOC_PROBE", TONEGEN_ALLOC_PROBE, 1);
  setenv("ALLOC_CANARY", TONEGEN_ALLOC_CANARY, 1);
#endif
  execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

pid_t StartShell(const std::string& script, int out) {
  ScratchDir();  // made here, not in the child
  const pid_t child = fork();
  if (child == 0) ExecShell(script, out);
  close(out);
  return child;
}

CommandResult WaitShell(pid_t child) {
  CommandResult result;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

const std::string& CompleteRun() {
  static const std::string bytes = [] {
    RunShell("\"$TONEGEN\" > complete.wav");
    return ReadFile(ScratchDir() + "/complete.wav");
  }();
  return bytes;
}

::testing::AssertionResult IsPrefixOfCompleteRun(const std::string& out, std::size_t length) {
  const std::string& complete = CompleteRun();
  if (complete.empty()) return ::testing::AssertionFailure() << "no complete run to compare with";
  if (out.size() != length)
    return ::testing::AssertionFailure()
           << out.size() << " bytes written, " << length << " expected";
  if (length > complete.size())
    return ::testing::AssertionFailure() << length << " bytes is longer than a complete run";
  const auto mismatch = std::mismatch(out.begin(), out.end(), complete.begin());
  if (mismatch.first != out.end())
    return ::testing::AssertionFailure() << "byte " << (mismatch.first - out.begin() + 1) << " of "
                                         << length << " differs from the complete run";
  return ::testing::AssertionSuccess();
}

std::string ReportLine(int status, const std::string& location) {
  const std::string number = std::to_string(status);
  return "Runtime error " + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number +
         " at " + location + ".\r\n";
}

namespace {

// A binary built with AddressSanitizer insists that its runtime comes first
// among the loaded libraries; a preloaded probe comes before it, and the
// probes are built to live with that.
std::string Preload(const char* library) {
  std::string words;
  if (SanitizerBuild)
    words += "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
  return words + "LD_PRELOAD=\"$" + library + "\" ";
}

}  // namespace

std::string WithWriteProbe() { return Preload("WRITE_PROBE"); }
std::string WithAllocProbe() { return Preload("ALLOC_PROBE"); }

std::map<std::string, std::string> ReadProbeLog(const std::string& path) {
  std::map<std::string, std::string> log;
  std::istringstream words(ReadFile(path));
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    if (equals != std::string::npos) log[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return log;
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
    return end != now.c_str() && std::find(numbers.begin(), numbers.end(), number) != numbers.end();
  });
}

bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

bool EndsSoon(pid_t pid) {
  return WaitFor([pid] { return HasEnded(pid); });
}

void ReadUpTo(int fd, std::string& out, std::size_t limit) {
  char chunk[4096];
  while (out.size() < limit) {
    const ssize_t got = read(fd, chunk, std::min(sizeof chunk, limit - out.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    out.append(chunk, static_cast<std::size_t>(got));
  }
}

void ReadToEnd(int fd, std::string& out) { ReadUpTo(fd, out, static_cast<std::size_t>(-1)); }

std::size_t Held(int fd) {
  int held = 0;
  return ioctl(fd, FIONREAD, &held) == 0 ? static_cast<std::size_t>(held) : 0;
}

namespace {

// The tools that the suite's scripts call and a plain Debian system lacks,
// or may lack. The rest (a POSIX shell, coreutils, diffutils, gzip) a
// system that can build tonegen has.
const char* const OptionalTools[] = {"strace", "valgrind", "prlimit", "flock", "setsid", "ps"};

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (access(((folder.empty() ? "." : folder) + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

std::string MissingTools(const std::vector<std::string>& tools) {
  std::string missing;
  for (const std::string& tool : tools)
    if (!OnPath(tool)) missing += " " + tool;
  return missing.empty() ? missing : "needs" + missing + " (tests/run-all installs it)";
}

std::vector<std::string> ToolsIn(const std::string& script) {
  std::vector<std::string> tools;
  for (const std::string tool : OptionalTools) {
    for (std::size_t at = script.find(tool); at != std::string::npos;
         at = script.find(tool, at + 1)) {
      const bool wordStart =
          at == 0 || std::string(" ;|&({\n").find(script[at - 1]) != std::string::npos;
      const bool wordEnd = at + tool.size() == script.size() || script[at + tool.size()] == ' ';
      if (wordStart && wordEnd) {
        tools.push_back(tool);
        break;
      }
    }
  }
  return tools;
}

bool ToolsRequired() {
  const char* required = std::getenv("TONEGEN_REQUIRE_TOOLS");
  return required != nullptr && std::string(required) == "1";
}
