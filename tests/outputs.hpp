// SPDX-License-Identifier: MIT
// The outputs a run of the real binary can write into, made by the test,
// which then reads what came out.
#pragma once

#include <string>

#include "tests/shell.hpp"

// Where the binary's standard output goes.
enum class Into {
  File,        // a regular file, which the test reads once the run has ended
  Pipe,        // a pipe that the test reads to its end
  Socket,      // a stream socket that the test reads to its end
  Terminal,    // a pseudo-terminal in raw mode, so that the bytes arrive as written
  NullDevice,  // /dev/null, a character device that takes everything
  FullDevice,  // /dev/full, a character device that refuses every write
  Closed,      // no standard output at all
};

// Runs `script` as RunShell does, with its standard output into `output`;
// Out is what the output got: nothing for a device, which keeps nothing.
CommandResult RunInto(Into output, const std::string& script);
