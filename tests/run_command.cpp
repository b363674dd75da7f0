#include "tests/run_command.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    const CommandResult run = RunShell("\"$TONEGEN\" > complete.wav");
    if (run.Status != 0 || !run.Err.empty()) return std::string();
    // The prefixes are judged against this run, so it must be the right
    // file, not merely the binary's own deterministic output.
    const CommandResult digest = RunShell("sha256sum < complete.wav");
    if (digest.Out.rfind("ad6fc08e2fe7c6fc17a4b5626f3cf5075c005876c73bb160a7eeb61e703da2c4", 0) !=
        0) {
      return std::string();
    }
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
