// SPDX-License-Identifier: MIT
#include "tests/scratch.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct ScratchFolder {
  std::string Path;
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    Path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tonegen-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so from here on Path holds the folder's real name.
    if (mkdtemp(Path.data()) == nullptr) std::abort();
  }
  ~ScratchFolder() {
    // Taking an error code keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

}  // namespace

const std::string& ScratchDir() {
  static const ScratchFolder scratch;
  return scratch.Path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream buffers, so a full disk may show only at the flush; a test before it could report
  // success for bytes never written.
  return static_cast<bool>(out.flush());
}

std::map<std::string, std::string> ReadProbeLog(const std::string& path) {
  std::map<std::string, std::string> log;
  std::istringstream words(ReadFile(path));
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    // The first equals sign splits the word: "a=b=c" gives key a and value b=c. A repeated key
    // keeps its last value.
    if (equals != std::string::npos) log[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return log;
}
