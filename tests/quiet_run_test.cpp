// SPDX-License-Identifier: MIT
// What a run of the real binary never does. It reads no argument,
// environment, file or standard input. It allocates nothing once it has
// started. It leaves the signal dispositions as it found them. Valgrind
// finds nothing in it.
#include <array>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/complete_run.hpp"
#include "tests/need_tools.hpp"
#include "tests/probes.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"

namespace {

struct SystemCall {
  std::string Name;
  std::string FirstArgument;
  std::string Line;
};

// A complete run under strace, every system call, given arguments, an
// environment variable and a standard input that it must not look at.
const std::vector<SystemCall>& TracedRun() {
  static const std::vector<SystemCall> calls = [] {
    std::vector<SystemCall> parsed;
    const CommandResult run = RunShell(
        "TONEGEN_OUTPUT=elsewhere.wav strace -qq -s 0 -o trace.txt \"$TONEGEN\" --help -o elsewhere.wav "
        "< /etc/passwd > traced.wav");
    if (run.Status != 0 || ReadFile(ScratchDir() + "/traced.wav") != CompleteRun()) return parsed;
    std::ifstream trace(ScratchDir() + "/trace.txt");
    const std::regex call(R"(^([a-z0-9_]+)\(([^,)]*))");
    for (std::string line; std::getline(trace, line);) {
      std::smatch m;
      if (std::regex_search(line, m, call)) parsed.push_back({m[1], m[2], line});
    }
    return parsed;
  }();
  return calls;
}

// The program's own first system call: it takes over its signals before
// anything else. Everything before it is the dynamic loader's.
std::size_t RunStart(const std::vector<SystemCall>& calls) {
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].Name == "rt_sigaction" &&
        (calls[i].FirstArgument == "SIGINT" || calls[i].FirstArgument == "SIGPIPE" ||
         calls[i].FirstArgument == "SIGXFSZ"))
      return i;
  return calls.size();
}

TEST(QuietRun, OnlyWritesOnceStarted) {
  // Once the run has started, it only sets its signals, asks what standard
  // output is, writes to it (and to standard error after a failure), waits
  // for it, and exits: no open, read, mapping or any use of standard input.
  NEED_TOOLS("strace");
  const std::vector<SystemCall>& calls = TracedRun();
  ASSERT_FALSE(calls.empty()) << "the traced run failed or wrote other bytes";
  const std::size_t start = RunStart(calls);
  ASSERT_LT(start, calls.size()) << "no sigaction of the program's own";
  const std::set<std::string> onStandardOutput = {"write", "newfstatat", "fstat",
                                                  "statx", "poll",       "ppoll"};
  std::string unexpected;
  std::size_t writes = 0;
  for (std::size_t i = start; i < calls.size(); ++i) {
    const SystemCall& c = calls[i];
    if (c.Name == "write" && c.FirstArgument == "1") ++writes;
    // The sanitizers' own sigaction asks after the alternate signal stack.
    const bool sanitizerQuery =
        SanitizerBuild && c.Name == "sigaltstack" && c.FirstArgument == "NULL";
    const bool fine = c.Name == "rt_sigaction" || c.Name == "rt_sigprocmask" ||
                      c.Name == "exit_group" || sanitizerQuery ||
                      (onStandardOutput.count(c.Name) != 0 && c.FirstArgument == "1");
    if (!fine) unexpected += c.Line + "\n";
  }
  EXPECT_EQ(unexpected, "");
  EXPECT_EQ(writes, HandOverCount);
}

TEST(QuietRun, OnlyTheLoaderOpensOrReads) {
  // Before the run starts, the only files opened are the loader's cache and
  // shared libraries, and the only reads are of those; standard input is
  // never touched at all.
  if (SanitizerBuild)
    GTEST_SKIP() << "the sanitizer runtime reads /proc of its own before the program starts";
  NEED_TOOLS("strace");
  const std::vector<SystemCall>& calls = TracedRun();
  ASSERT_FALSE(calls.empty()) << "the traced run failed or wrote other bytes";
  const std::size_t start = RunStart(calls);
  ASSERT_LT(start, calls.size()) << "no sigaction of the program's own";
  const std::regex opening(R"(^open(at)?\((AT_FDCWD, )?"([^"]*)\".*\) = (\d+))");
  const std::regex loaderFile(R"(^/etc/ld\.so\.cache$|\.so(\.[0-9.]+)?$)");
  const std::set<std::string> onDescriptor = {
      "read",     "pread64", "readv", "preadv", "preadv2", "recvfrom", "recvmsg", "newfstatat",
      "fstat",    "statx",   "ioctl", "lseek",  "fcntl",   "poll",     "ppoll",   "select",
      "pselect6", "splice",  "dup",   "dup2",   "dup3",    "close"};
  std::set<std::string> loaderDescriptors;
  std::string unexpected;
  for (std::size_t i = 0; i < start; ++i) {
    const SystemCall& c = calls[i];
    std::smatch m;
    if (c.Name == "open" || c.Name == "openat" || c.Name == "openat2" || c.Name == "creat") {
      if (std::regex_search(c.Line, m, opening) && std::regex_search(m[3].str(), loaderFile)) {
        loaderDescriptors.insert(m[4]);
      } else if (c.Line.find("= -1 ENOENT") == std::string::npos) {
        unexpected += c.Line + "\n";
      }
    } else if (c.Name == "read" || c.Name == "pread64" || c.Name == "readv" || c.Name == "preadv") {
      if (loaderDescriptors.count(c.FirstArgument) == 0) unexpected += c.Line + "\n";
    }
    if (c.FirstArgument == "0" && onDescriptor.count(c.Name) != 0) unexpected += c.Line + "\n";
  }
  EXPECT_EQ(unexpected, "");
  EXPECT_FALSE(loaderDescriptors.empty())
      << "the trace shows no loader at work, so it proves little";
}

TEST(QuietRun, SameBytesWhateverItIsGiven) {
  // No environment at all; arguments, variables and an endless standard
  // input; no standard input.
  const CommandResult run = RunShell(
      "env -i \"$TONEGEN\" > bare.wav && "
      "HOME=/nonexistent LANG=C.UTF-8 TONEGEN=x \"$TONEGEN\" -h --version 3 < /dev/zero > busy.wav && "
      "\"$TONEGEN\" <&- > closed.wav");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  for (const std::string name : {"bare.wav", "busy.wav", "closed.wav"})
    EXPECT_TRUE(IsPrefixOfCompleteRun(ReadFile(ScratchDir() + "/" + name), FileLength)) << name;
}

struct AllocationCase {
  std::string Name;
  std::string Script;
  int Status;
  std::size_t Writes;  // calls on standard output, to show that the run happened
};

class Allocation : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(Allocation, NoneOnceTheRunHasStarted) {
  if (SanitizerBuild)
    GTEST_SKIP()
        << "AddressSanitizer replaces the allocator; a counting one beside it would split the heap";
  NEED_TOOLS(ToolsIn(GetParam().Script));
  const CommandResult run = RunShell("export ALLOC_PROBE_LOG=alloc.log; " + GetParam().Script);
  EXPECT_EQ(run.Status, GetParam().Status) << run.Err;
  auto log = ReadProbeLog(ScratchDir() + "/alloc.log");
  EXPECT_EQ(log["started"], "1");
  EXPECT_EQ(log["allocations"], "0");
  EXPECT_EQ(log["getenv"], "0");
  EXPECT_EQ(log["writes"], std::to_string(GetParam().Writes));
}

INSTANTIATE_TEST_SUITE_P(
    QuietRun, Allocation,
    ::testing::Values(
        AllocationCase{"CompleteRun", WithAllocProbe() + "\"$TONEGEN\" > run.wav", 0,
                       HandOverCount},
        AllocationCase{"FailedRun", WithAllocProbe() + "\"$TONEGEN\" >&-", 9, 1},
        AllocationCase{
            "RunEndedByABreak",
            "strace -qq -o /dev/null -e trace=write -e inject=write:signal=SIGINT:when=1000 "
            "-E LD_PRELOAD=\"$ALLOC_PROBE\" \"$TONEGEN\" > run.wav",
            255, 1000}),
    [](const auto& info) { return info.param.Name; });

TEST(QuietRun, AllocationProbeSeesAProgramThatAllocates) {
  if (SanitizerBuild) GTEST_SKIP() << "the allocation probe is not used in a sanitizer build";
  const CommandResult run = RunShell("export ALLOC_PROBE_LOG=canary.log; " + WithAllocProbe() +
                                     "\"$ALLOC_CANARY\" > /dev/null");
  EXPECT_EQ(run.Status, 0);
  auto log = ReadProbeLog(ScratchDir() + "/canary.log");
  EXPECT_EQ(log["started"], "1");
  EXPECT_EQ(log["allocations"], "1");
  EXPECT_EQ(log["getenv"], "1");
}

// The three signals in the order the write probe names them, and as the
// shell's trap names them.
const std::string Watched[] = {"SIGINT", "SIGPIPE", "SIGXFSZ"};
const char* const TrapName[] = {"INT", "PIPE", "XFSZ"};

struct DispositionCase {
  std::string Name;
  std::array<std::string, 3> Inherited;  // "dfl" or "ign", for each of Watched
  std::string Faults;                    // the write probe's faults for the run
  int Status;
};

class Dispositions : public ::testing::TestWithParam<DispositionCase> {};

TEST_P(Dispositions, PutBackAsTheyWere) {
  // The write probe looks at SIGINT, SIGPIPE and SIGXFSZ from inside the
  // process: before main, at the first write of the run, at the report and
  // at the very end. Each signal must get its own disposition back, so
  // the cases where they start unlike show one given another's.
  const DispositionCase& c = GetParam();
  std::string trap;
  for (std::size_t i = 0; i < 3; ++i) {
    if (c.Inherited[i] != "ign") continue;
    trap += trap.empty() ? "trap '' " : " ";
    trap += TrapName[i];
  }
  if (!trap.empty()) trap += "; ";
  const CommandResult run =
      RunShell(trap + "export WRITE_PROBE_LOG=probe.log WRITE_PROBE_FAULTS='" + c.Faults + "'; " +
               WithWriteProbe() + "\"$TONEGEN\" > run.wav");
  EXPECT_EQ(run.Status, c.Status) << run.Err;
  auto log = ReadProbeLog(ScratchDir() + "/probe.log");
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& signal = Watched[i];
    EXPECT_EQ(log[signal + ".start"], c.Inherited[i]) << signal;
    EXPECT_EQ(log[signal + ".end"], c.Inherited[i]) << signal;
    if (c.Status != 0 && c.Status != 255) {
      EXPECT_EQ(log[signal + ".report"], c.Inherited[i]) << signal;
    }
  }
  // During the run a break only marks itself (no restart, so that it cuts a
  // write off), and a vanished reader or a size limit shows as an error.
  // A SIGINT ignored at start stays ignored through the run.
  EXPECT_EQ(log["SIGINT.run"], c.Inherited[0] == "dfl" ? "handler" : "ign");
  EXPECT_EQ(log["SIGPIPE.run"], "ign");
  EXPECT_EQ(log["SIGXFSZ.run"], "ign");
}

INSTANTIATE_TEST_SUITE_P(
    QuietRun, Dispositions,
    ::testing::Values(
        DispositionCase{"DefaultCompleteRun", {"dfl", "dfl", "dfl"}, "", 0},
        DispositionCase{"DefaultFailedRun", {"dfl", "dfl", "dfl"}, "3:error=5", 160},
        DispositionCase{"DefaultRunEndedByABreak", {"dfl", "dfl", "dfl"}, "3:signal=2", 255},
        DispositionCase{"IgnoredCompleteRun", {"ign", "ign", "ign"}, "", 0},
        DispositionCase{"IgnoredFailedRun", {"ign", "ign", "ign"}, "3:error=28", 101},
        // Unlike at start: each pair of the three differs in some case.
        DispositionCase{"ReaderGoneIgnoredCompleteRun", {"dfl", "ign", "dfl"}, "", 0},
        DispositionCase{"ReaderGoneIgnoredFailedRun", {"dfl", "ign", "dfl"}, "3:error=5", 160},
        DispositionCase{"SizeLimitIgnoredFailedRun", {"dfl", "dfl", "ign"}, "3:error=28", 101},
        DispositionCase{
            "SizeLimitIgnoredRunEndedByABreak", {"dfl", "dfl", "ign"}, "3:signal=2", 255},
        DispositionCase{"BreakIgnoredFailedRun", {"ign", "dfl", "dfl"}, "3:error=5", 160},
        DispositionCase{"ReaderGoneAndSizeLimitIgnoredCompleteRun", {"dfl", "ign", "ign"}, "", 0}),
    [](const auto& info) { return info.param.Name; });

TEST(Valgrind, NoErrorInACompleteRun) {
  if (SanitizerBuild) GTEST_SKIP() << "valgrind cannot run a program built with AddressSanitizer";
  NEED_TOOLS("valgrind");
  const CommandResult run =
      RunShell("valgrind -q --error-exitcode=99 --leak-check=full \"$TONEGEN\"");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(IsPrefixOfCompleteRun(run.Out, FileLength));
}

TEST(Valgrind, NoErrorOnTheWayOutOfAFailedRun) {
  if (SanitizerBuild) GTEST_SKIP() << "valgrind cannot run a program built with AddressSanitizer";
  NEED_TOOLS("valgrind");
  const CommandResult run =
      RunShell("valgrind -q --error-exitcode=99 --leak-check=full \"$TONEGEN\" > /dev/full");
  EXPECT_EQ(run.Status, 101);
  EXPECT_EQ(run.Err, ReportLine(101, "0000:0001"));
}

}  // namespace
