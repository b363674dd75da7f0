// Running the real binary from the end-to-end tests, through /bin/sh so
// that a case can use redirections, pipes and ulimit as a user would.
#pragma once

#include <string>

struct CommandResult {
  int Status = -1;  // exit status, or 128 + the signal that ended the shell
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs `script` with /bin/sh -c, standard input from /dev/null, and
// TONEGEN in its environment naming the binary under test. The script runs
// in a scratch folder of its own, which is its working directory.
CommandResult RunShell(const std::string& script);

// The scratch folder of this test process, made on first use.
const std::string& ScratchDir();

// The whole content of a file; empty if it cannot be read.
std::string ReadFile(const std::string& path);

// The bytes of a complete run to a regular file, made once per test
// process and kept in the scratch folder.
const std::string& CompleteRun();
