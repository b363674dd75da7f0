#include "tests/run_command.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

CommandResult RunShell(const std::string& script) {
  const std::string outPath = ScratchDir() + "/.stdout";
  const std::string errPath = ScratchDir() + "/.stderr";
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (chdir(ScratchDir().c_str()) != 0) _exit(127);
    setenv("TONEGEN", TONEGEN_BINARY, 1);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  CommandResult result;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Out = ReadFile(outPath);
  result.Err = ReadFile(errPath);
  return result;
}

const std::string& CompleteRun() {
  static const std::string bytes = [] {
    const CommandResult run = RunShell("\"$TONEGEN\" > complete.wav");
    if (run.Status != 0 || !run.Err.empty()) return std::string();
    return ReadFile(ScratchDir() + "/complete.wav");
  }();
  return bytes;
}
