// SPDX-License-Identifier: MIT
#include "tests/run_facts.hpp"

#include <algorithm>
#include <cstdio>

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
