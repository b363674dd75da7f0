// SPDX-License-Identifier: MIT
#include "tests/run_facts.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/scratch.hpp"
#include "tests/shell.hpp"

std::string Sha256Of(std::string_view bytes) {
  const std::string name = ".digested";
  if (!WriteFile(ScratchDir() + "/" + name, bytes)) return "cannot write " + name;
  const CommandResult digest = RunShell("sha256sum " + name + " && rm " + name);
  return digest.Out.substr(0, 64);
}

std::string ReportLine(int status, const std::string& location) {
  const std::string number = std::to_string(status);
  return "Runtime error " + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number +
         " at " + location + ".\r\n";
}

std::string ByteLocation(std::size_t byte) {
  char text[24];
  if (byte <= HeaderLength) {
    std::snprintf(text, sizeof text, "0000:%04zX", byte);
  } else {
    const std::size_t data = byte - HeaderLength - 1;
    std::snprintf(text, sizeof text, "%04zX:%04zX", data / BlockLength + 1, data % BlockLength + 1);
  }
  return text;
}

namespace {

// The tools that the suites' scripts call and a plain Debian system lacks,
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

// What can stand before or after a command's name in a script: blanks and
// the shell's operators.
bool Separates(char c) {
  return std::string_view(" \t\n;|&()<>{}`").find(c) != std::string_view::npos;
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
      const std::size_t end = at + tool.size();
      if ((at == 0 || Separates(script[at - 1])) &&
          (end == script.size() || Separates(script[end]))) {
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
