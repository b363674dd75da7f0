// SPDX-License-Identifier: MIT
// Running scripts as a user would, through /bin/sh, so that a case can use
// redirections, pipes and ulimit. Watching a script that was started.
//
// A script sees this test process's environment, in which each suite names
// what its scripts call: TONEGEN, the binary under test, and its helpers.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct CommandResult {
  int Status = -1;  // exit status, or 128 + the signal that ended the shell
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs `script` with /bin/sh -c in the scratch folder, standard input from
// /dev/null and SIGINT, SIGPIPE and SIGXFSZ at their defaults.
CommandResult RunShell(const std::string& script);

// Starts `script` as RunShell does, but with standard output on `out`,
// whose other end, if it has one, the caller holds and reads; the caller's
// own copy of `out` is closed once the shell has it. With `out` -1 the
// shell starts with standard output closed. Gives the shell's process id,
// or -1.
pid_t StartShell(const std::string& script, int out);

// Waits for a shell started by StartShell and gives its exit status and
// standard error; its standard output is the caller's.
CommandResult WaitShell(pid_t child);

// Looks at `event` every 10 ms until it is true; false if it is not within
// a minute, which no machine is so slow as to need.
bool WaitFor(const std::function<bool()>& event);

// Waits until `pid` sleeps in one of the system calls `numbers`, as
// /proc/PID/syscall shows (it shows no number while the process runs);
// false if it does not within a minute.
bool WaitInSystemCall(pid_t pid, const std::vector<long>& numbers);

// Whether the child `pid` has ended, or ends within a minute; it is left to
// be reaped.
bool HasEnded(pid_t pid);
bool EndsSoon(pid_t pid);

// Reads `fd` until `out` holds `limit` bytes, or to the end of the stream.
void ReadUpTo(int fd, std::string& out, std::size_t limit);
void ReadToEnd(int fd, std::string& out);

// How many bytes the pipe or socket whose reading end is `fd` holds.
std::size_t Held(int fd);
