// SPDX-License-Identifier: MIT
// tonegen.exe run under Wine as a Windows user would run it, from a shell
// with standard output redirected.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/need_tools.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"

namespace {

// What the scripts call, named before any test runs: Wine, the program
// under test as TONEGEN, and the helper that holds a full Windows pipe.
[[maybe_unused]] const bool Named = [] {
  setenv("TONEGEN", TONEGEN_BINARY, 1);
  setenv("WINE", TONEGEN_WINE, 1);
  setenv("WINEPREFIX", TONEGEN_WINEPREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "winemenubuilder.exe=d", 1);  // it would write menus into $HOME
  setenv("FULL_PIPE", TONEGEN_FULL_PIPE, 1);
  return true;
}();

// The command that runs the program; scripts append their redirections.
std::string Tonegen() { return "\"$WINE\" \"$TONEGEN\""; }

// The helper that holds the program's output in a full Windows pipe; it
// takes the program by its Windows path.
std::string FullPipe(const std::string& mode) {
  return "\"$WINE\" \"$FULL_PIPE\" " + mode + " \"Z:$(printf %s \"$TONEGEN\" | tr / '\\\\')\"";
}

// Whether `out` is the start of what a complete run under Wine writes to a
// file. That run is made once per test process, kept as complete.wav, and
// held to the digest before anything is compared with it: the start of a
// wrong run would prove nothing.
::testing::AssertionResult StartsACompleteRun(const std::string& out) {
  static const std::string complete = [] {
    const CommandResult run = RunShell(Tonegen() + " > complete.wav; echo $?");
    return run.Out == "0\n" ? ReadFile(ScratchDir() + "/complete.wav") : std::string();
  }();
  if (complete.size() != FileLength)
    return ::testing::AssertionFailure() << "the complete run to compare with is "
                                         << complete.size() << " bytes, not " << FileLength;
  static const bool completeIsRight = Sha256Of(complete) == FileSha256;
  if (!completeIsRight)
    return ::testing::AssertionFailure() << "the complete run to compare with has another digest";
  if (!complete.starts_with(out))
    return ::testing::AssertionFailure()
           << "the " << out.size() << " bytes are not the start of a complete run";
  return ::testing::AssertionSuccess();
}

class UnderWine : public ::testing::Test {
 protected:
  // Every test process asks once whether Wine can start at all. The prefix
  // lives in the build folder and is made by whichever test process comes
  // first; the lock keeps tests that run side by side from making it twice.
  static void SetUpTestSuite() {
    if (std::string(TONEGEN_WINE).empty()) {
      CannotStart() = Needs("Wine (Debian's wine64)");
      return;
    }
    CannotStart() = MissingTools({"flock"});
    if (!CannotStart().empty()) return;
    const CommandResult probe = RunShell(
        "flock \"$WINEPREFIX.lock\" sh -c 'test -f \"$WINEPREFIX/system.reg\" || \"$WINE\" wineboot --init' "
        "&& \"$WINE\" cmd /c exit 7; echo $?");
    if (probe.Out != "7\n")
      CannotStart() = "Wine cannot start a program here; it printed: " + probe.Out + probe.Err;
  }

  void SetUp() override { SKIP_OR_FAIL(CannotStart()); }

  static std::string& CannotStart() {
    static std::string reason;
    return reason;
  }
};

}  // namespace

TEST_F(UnderWine, CompleteRunToAFile) {
  const CommandResult run = RunShell(Tonegen() + " > run.wav; echo $?");
  EXPECT_EQ(run.Out, "0\n");
  EXPECT_EQ(run.Err, "");
  const std::string file = ReadFile(ScratchDir() + "/run.wav");
  EXPECT_EQ(file.size(), FileLength);
  EXPECT_EQ(Sha256Of(file), FileSha256);
}

TEST_F(UnderWine, CompleteRunThroughAPipe) {
  const CommandResult run =
      RunShell("{ " + Tonegen() + "; echo $? > status; } | cat > piped.wav; cat status");
  EXPECT_EQ(run.Out, "0\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(Sha256Of(ReadFile(ScratchDir() + "/piped.wav")), FileSha256);
}

// The command that the package's manual gives for a Command Prompt, and
// for Windows PowerShell inside cmd /c, as Wine's cmd runs it: cmd makes
// the redirection, so the file is the program's bytes as they are, and cmd
// ends with the program's code, which PowerShell then has in $LASTEXITCODE.
TEST_F(UnderWine, ManualsCommandThroughCmd) {
  struct Case {
    const char* Name;
    const char* Destination;  // as cmd names it
    int Status;
    const char* Where;  // the report's location, for a failure
  };
  const Case cases[] = {
      {"to a file", "tone.wav", 0, nullptr},
      {"to a full device", "Z:\\dev\\full", 101, "0000:0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(ScratchDir() + "/tone.wav");
    const CommandResult run = RunShell(
        "tonegen=\"Z:$(printf %s \"$TONEGEN\" | tr / '\\\\')\"\n"
        "\"$WINE\" cmd /c \"$tonegen > " +
        std::string(c.Destination) + "\"; echo $?");
    EXPECT_EQ(run.Out, std::to_string(c.Status) + "\n");
    if (c.Where == nullptr) {
      EXPECT_EQ(run.Err, "");
      EXPECT_EQ(Sha256Of(ReadFile(ScratchDir() + "/tone.wav")), FileSha256);
    } else {
      EXPECT_EQ(run.Err, ReportLine(c.Status, c.Where));
    }
  }
}

// A refused write ends the run with the system's code, mapped as on every
// platform, and the report names the byte: on a file the first hand-over is
// byte 128 (data byte 84 of block 1), on a character device byte 1.
TEST_F(UnderWine, RefusedWrites) {
  struct Case {
    const char* Name;
    std::string Script;  // prints the exit status
    const char* Status;  // a pattern: Wine decides which pipe code it gives
    const char* Where;
  };
  const Case cases[] = {
      // No handle at all: ERROR_INVALID_HANDLE (6). A handle whose kind
      // cannot be asked counts as a file.
      {"closed standard output", Tonegen() + " >&-; echo $?", "6", "0001:0054"},
      // A character device that is full: ERROR_DISK_FULL, the full-disk case.
      {"full device", Tonegen() + " > /dev/full; echo $?", "101", "0000:0001"},
      // The reader has closed the pipe before the program starts:
      // ERROR_BROKEN_PIPE (109) or ERROR_NO_DATA (232) on Windows; Wine gives
      // a Unix pipe's EPIPE as ERROR_PIPE_NOT_CONNECTED (233). Any of them
      // passes as it is.
      {"reader gone",
       "{ while [ ! -e gone ]; do sleep 0.1; done; " + Tonegen() +
           "; echo $? > status; } | "
           "{ exec <&-; touch gone; }; cat status",
       "109|232|233", "0001:0054"},
      // The reader of a Windows pipe closes it while the program waits with
      // the pipe full: ERROR_BROKEN_PIPE. The pipe took its 4,096 bytes in 32
      // hand-overs, so the 33rd is refused: up to byte 4,224, which is data
      // byte 4,180, block 5 step 100.
      {"reader of a Windows pipe gone",
       FullPipe("close") + " | sed -n 's/^exit \\([0-9]*\\) .*/\\1/p'", "109", "0005:0064"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const CommandResult run = RunShell(c.Script);
    ASSERT_TRUE(std::regex_match(run.Out, std::regex(std::string("(") + c.Status + ")\n")))
        << run.Out;
    EXPECT_EQ(run.Err, ReportLine(std::stoi(run.Out), c.Where));
  }
}

// A terminal whose other side has gone refuses every write with EIO, which
// Wine gives as ERROR_NOT_READY (21): the device-error code 2, so 152. It is
// a character device, so the very first byte fails.
TEST_F(UnderWine, HungUpTerminalIsADeviceError) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const char* name = ptsname(master);
  ASSERT_NE(name, nullptr);
  const int terminal = open(name, O_RDWR | O_NOCTTY);  // inherited by the script
  ASSERT_GE(terminal, 0);
  close(master);

  const CommandResult run = RunShell(Tonegen() + " >&" + std::to_string(terminal) + "; echo $?");
  close(terminal);
  EXPECT_EQ(run.Out, "152\n");
  EXPECT_EQ(run.Err, ReportLine(152, "0000:0001"));
}

// Ctrl-C reaches the program as CTRL_C_EVENT (Wine turns SIGINT into it)
// while it waits on a Unix pipe that nobody reads yet. Wine cannot cut off
// a write to a Unix pipe, so the break takes effect once a hand-over is
// done. The test reads a page of the pipe at a time, and after each waits
// until the program has either ended or filled the pipe again: it must end
// with 255 and no report, before the file is complete, and what reached the
// pipe is whole buffers of the complete file.
TEST_F(UnderWine, BreakEndsTheRunAtAHandOver) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const pid_t wine = StartShell("exec " + Tonegen(), ends[1]);
  ASSERT_TRUE(WaitInSystemCall(wine, {SYS_write})) << "the program never waited on the pipe";
  const std::size_t full = Held(ends[0]);
  kill(wine, SIGINT);
  std::string out;
  int pages = 0;
  bool ended = false;
  for (bool refilled = true; refilled && !ended && out.size() < FileLength; ++pages) {
    ReadUpTo(ends[0], out, out.size() + 4096);
    refilled = WaitFor([&] {
      ended = HasEnded(wine);
      return ended || Held(ends[0]) >= full;
    });
  }
  ReadToEnd(ends[0], out);
  close(ends[0]);
  const CommandResult run = WaitShell(wine);
  RecordProperty("pages_read_after_the_break", pages);
  EXPECT_TRUE(ended) << "still running after " << pages << " pages";
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Err, "");
  EXPECT_LT(out.size(), FileLength);
  EXPECT_EQ(out.size() % HandOverLength, 0u) << "a part-filled buffer was handed over";
  EXPECT_TRUE(StartsACompleteRun(out));
}

// The same on a Windows pipe, where Wine can cut the blocked write off as
// Windows does: the run ends at once, while the pipe is still unread.
TEST_F(UnderWine, BreakCutsOffABlockedWrite) {
  NEED_TOOLS("setsid", "ps");
  const CommandResult run = RunShell(
      "setsid " + FullPipe("wait") +
      " &\n"
      "helper=$!\n"
      "i=0\n"
      "while [ ! -e blocked ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
      "kill -INT $(ps -o pid=,args= -s $helper | awk '$2 ~ /tonegen\\.exe$/ { print $1 }')\n"
      "wait $helper\n");
  ASSERT_EQ(run.Out.substr(0, 9), "exit 255 ") << run.Out;
  EXPECT_EQ(run.Err, "");

  const std::string held = ReadFile(ScratchDir() + "/held.wav");
  EXPECT_EQ(run.Out, "exit 255 held " + std::to_string(held.size()) + "\r\n");  // a text-mode line
  EXPECT_GT(held.size(), 0u);
  EXPECT_EQ(held.size() % HandOverLength, 0u);
  EXPECT_TRUE(StartsACompleteRun(held));
}

// A program started with Ctrl-C disabled keeps it disabled: the Ctrl-C that
// would cut off the blocked write (as in the test before) is not delivered,
// and once the pipe is read the run completes.
TEST_F(UnderWine, CtrlCDisabledAtStartStaysDisabled) {
  NEED_TOOLS("setsid", "ps");
  // Wine starts such a program in a session of its own, so it is found by
  // its own copy's path, which no test running alongside uses.
  // The path reaches awk through the environment, which takes it as it
  // is; awk -v would read its backslash as an escape.
  const CommandResult run = RunShell(
      "copy=ignored-$$.exe\n"
      "cp \"$TONEGEN\" $copy\n"
      "setsid \"$WINE\" \"$FULL_PIPE\" ignore \"Z:$(pwd | tr / '\\\\')\\\\$copy\" &\n"
      "helper=$!\n"
      "i=0\n"
      "while [ ! -e blocked ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
      "kill -INT $(ps -eo pid=,args= | copy=\"\\\\$copy\" awk 'index($2, ENVIRON[\"copy\"]) { print $1 }')\n"
      "touch go\n"
      "wait $helper\n");
  EXPECT_EQ(run.Out, "exit 0 held " + std::to_string(FileLength) + "\r\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(StartsACompleteRun(ReadFile(ScratchDir() + "/held.wav")));
}

// Ctrl-Break cuts the blocked write off as Ctrl-C does. Windows delivers
// a console event on a thread of the program's own at kernelbase's
// CtrlRoutine, and so does the helper, since Wine's GenerateConsoleCtrlEvent
// fails in a test run, with a console or without. Before that, the helper asks the
// program's error mode in the same way: while the run goes on,
// SEM_FAILCRITICALERRORS (bit 0) is set, so that a drive that is not ready
// fails the write instead of asking the user, and the mode has no bits but
// those that Windows defines (1, 2, 4 and 8000h).
TEST_F(UnderWine, CtrlBreakCutsOffABlockedWriteWithCriticalErrorsFailing) {
  const CommandResult run = RunShell(FullPipe("break"));
  std::smatch line;
  ASSERT_TRUE(std::regex_match(
      run.Out, line, std::regex("error mode ([0-9]+)\r\nexit ([0-9]+) held ([0-9]+)\r\n")))
      << run.Out;
  const unsigned long mode = std::stoul(line[1]);
  EXPECT_EQ(mode & ~0x8007ul, 0u) << "error mode " << mode;
  EXPECT_EQ(mode & 1u, 1u) << "error mode " << mode;
  EXPECT_EQ(line[2].str(), "255");
  EXPECT_EQ(run.Err, "");
  const std::string held = ReadFile(ScratchDir() + "/held.wav");
  EXPECT_EQ(line[3].str(), std::to_string(held.size()));
  EXPECT_GT(held.size(), 0u);
  EXPECT_EQ(held.size() % HandOverLength, 0u);
  EXPECT_TRUE(StartsACompleteRun(held));
}

// One tonegen.exe that a Windows machine runs as it is: libstdc++ and
// libgcc are linked in, and it imports only DLLs that come with Windows.
TEST(WindowsBinary, ImportsOnlySystemDlls) {
  const CommandResult dump = RunShell(std::string("\"") + TONEGEN_OBJDUMP + "\" -p \"$TONEGEN\"");
  ASSERT_NE(dump.Out.find("PE32+"), std::string::npos) << dump.Err;
  const std::regex import(R"(DLL Name: (\S+))");
  std::string imports;
  for (std::sregex_iterator it(dump.Out.begin(), dump.Out.end(), import), end; it != end; ++it) {
    imports += (*it)[1].str() + " ";
  }
  EXPECT_TRUE(
      std::regex_match(imports, std::regex("((KERNEL32|msvcrt)\\.dll )+", std::regex::icase)))
      << imports;
}

// The walk's two tables of 32,768 running sums, 64 KiB each, are memory
// the program is given zeroed, not bytes of its file: no section that the
// file stores holds as much as one of them.
TEST(WindowsBinary, StoresNoTableInTheFile) {
  const CommandResult dump = RunShell(std::string("\"") + TONEGEN_OBJDUMP + "\" -h \"$TONEGEN\"");
  ASSERT_EQ(dump.Status, 0) << dump.Err;
  // A section's line, then its flags on the next: name, size, VMA, LMA, offset.
  const std::regex section(
      R"((\S+)\s+([0-9a-f]{8})\s+[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]{8}\s+\S+\n\s+([^\n]*))");
  int seen = 0;
  for (std::sregex_iterator it(dump.Out.begin(), dump.Out.end(), section), end; it != end; ++it) {
    ++seen;
    if ((*it)[3].str().find("CONTENTS") == std::string::npos) continue;
    EXPECT_LT(std::stoul((*it)[2].str(), nullptr, 16), 0x10000ul) << (*it)[1].str();
  }
  EXPECT_GT(seen, 0) << dump.Out;
}
