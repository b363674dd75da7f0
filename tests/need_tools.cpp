// SPDX-License-Identifier: MIT
#include "tests/need_tools.hpp"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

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

std::string Needs(const std::string& what) {
  return "needs " + what + " (tests/run-all installs it)";
}

std::string MissingTools(const std::vector<std::string>& tools) {
  std::string missing;
  for (const std::string& tool : tools)
    if (!OnPath(tool)) missing += (missing.empty() ? "" : " ") + tool;
  return missing.empty() ? missing : Needs(missing);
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
