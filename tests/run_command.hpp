// Running the real binary from the end-to-end tests, through /bin/sh so
// that a case can use redirections, pipes and ulimit as a user would.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct CommandResult {
  int Status = -1;  // exit status, or 128 + the signal that ended the shell
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs `script` with /bin/sh -c, standard input from /dev/null, SIGINT,
// SIGPIPE and SIGXFSZ at their defaults, and in its environment TONEGEN
// naming the binary under test and WRITE_PROBE, ALLOC_PROBE and
// ALLOC_CANARY the suite's helpers. The script runs in a scratch folder of
// its own, which is its working directory.
CommandResult RunShell(const std::string& script);

// Starts `script` as RunShell does, but with standard output on `out`, a
// pipe or a terminal whose other end the caller holds and reads; the
// caller's own copy of `out` is closed once the shell has it. Gives the
// shell's process id, or -1.
pid_t StartShell(const std::string& script, int out);

// Waits for a shell started by StartShell and gives its exit status and
// standard error; its standard output is the caller's.
CommandResult WaitShell(pid_t child);

// Looks at `event` every 10 ms until it is true; false if it is not within
// a minute, which no machine is so slow as to need.
bool WaitFor(const std::function<bool()>& event);

// Waits until `pid` sits in one of the system calls `numbers`, as
// /proc/PID/syscall shows; false if it is not there within a minute.
bool WaitInSystemCall(pid_t pid, const std::vector<long>& numbers);

// Whether the child `pid` has ended, or ends within a minute; it is left to
// be reaped.
bool HasEnded(pid_t pid);
bool EndsSoon(pid_t pid);

// Reads `fd` until `out` holds `limit` bytes, or to the end of the stream.
void ReadUpTo(int fd, std::string& out, std::size_t limit);
void ReadToEnd(int fd, std::string& out);

// How many bytes the pipe whose reading end is `fd` holds.
std::size_t Held(int fd);

// Whether this build of the tests, and so of the binary, has the address
// and undefined-behaviour sanitizers in it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizerBuild = true;
#else
inline constexpr bool SanitizerBuild = false;
#endif
#else
inline constexpr bool SanitizerBuild = false;
#endif

// The scratch folder of this test process, made on first use.
const std::string& ScratchDir();

// The whole content of a file; empty if it cannot be read.
std::string ReadFile(const std::string& path);

// The length of a complete run: the 44-byte header and 16,384 blocks of
// 1,020 data bytes.
inline constexpr std::size_t FileLength = 16711724;

// The SHA-256 of a complete run, as published for tonegen.
inline constexpr const char* FileSha256 =
    "ad6fc08e2fe7c6fc17a4b5626f3cf5075c005876c73bb160a7eeb61e703da2c4";

// What a complete run to a regular file wrote, made once per test process
// and kept in the scratch folder as complete.wav. It is what the binary
// wrote, right or wrong: the digest test alone holds it to FileSha256, so
// that a wrong byte shows there and in the header test as itself, while the
// tests of partial runs still compare with it.
const std::string& CompleteRun();

// Whether `out` is exactly the first `length` bytes of a complete run; on a
// mismatch, says where, without printing megabytes.
::testing::AssertionResult IsPrefixOfCompleteRun(const std::string& out, std::size_t length);

// The report line of a failure: "Runtime error NNN at LOCATION." and CR LF.
std::string ReportLine(int status, const std::string& location);

// The words that, put before "$TONEGEN" in a script, load the suite's write
// probe (WRITE_PROBE_FAULTS and WRITE_PROBE_LOG then configure it) or its
// allocation probe into the binary.
std::string WithWriteProbe();
std::string WithAllocProbe();

// A probe's log, "key=value" words, as a map; empty if there is none.
std::map<std::string, std::string> ReadProbeLog(const std::string& path);

// The tools a fresh machine may lack. A test that calls one of them skips,
// naming it, where it is not on the PATH; tests/run-all installs them all
// and sets TONEGEN_REQUIRE_TOOLS=1, which makes a missing one a failure.
//
// MissingTools gives the reason, or nothing when all of `tools` are there;
// ToolsIn lists the ones that `script` calls.
std::string MissingTools(const std::vector<std::string>& tools);
std::vector<std::string> ToolsIn(const std::string& script);
bool ToolsRequired();

// Ends the test unless every tool named is on the PATH: NEED_TOOLS("strace")
// or NEED_TOOLS(ToolsIn(script)).
#define NEED_TOOLS(...)                                                     \
  do {                                                                      \
    const std::string missingTools = MissingTools({__VA_ARGS__});           \
    if (!missingTools.empty()) {                                            \
      if (ToolsRequired()) FAIL() << missingTools << ", which is required"; \
      GTEST_SKIP() << missingTools;                                         \
    }                                                                       \
  } while (false)
