// Running the real binary from the end-to-end tests, through /bin/sh so
// that a case can use redirections, pipes and ulimit as a user would.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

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

// The bytes of a complete run to a regular file, made once per test
// process and kept in the scratch folder; empty unless the run exited 0,
// said nothing and wrote the file with the known SHA-256.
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
