// The fault suite: the real binary under real faults. Every case checks the
// exit status, standard error (the one report line, or nothing) and that
// standard output holds exactly the first N bytes of a complete run, with N
// known from the case.
//
// On a file, write call k carries output bytes 128(k-1)+1 to 128k, so a
// call that fails leaves 128(k-1) bytes and reports the byte that filled
// the buffer, 128k: call 1 reports data byte 84 ("0001:0054"), call 130,560
// block 16,384 step 976 ("4000:03D0"), and the 44-byte call that ends the
// run the last byte ("4000:03FC"). On a character device call k is byte k.
//
// The faults come from strace (which counts calls only up to 65,535), from
// file-size limits, from real devices and descriptors, and from the suite's
// own write probe for the late calls and for several faults in one run.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/run_command.hpp"

namespace {

struct FaultCase {
  std::string Name;
  std::string Script;  // the binary's standard output is the test's file
  int Status;
  std::string Where;    // the report's location; empty when there is none
  std::size_t Written;  // bytes of the complete run that reach the file
};

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) { return info.param.Name; }

// The binary under strace with one injected write outcome, as
// "error=EIO:when=3" or "signal=SIGINT:when=3".
std::string Inject(const std::string& what) {
  return "strace -qq -o /dev/null -e trace=write -e inject=write:" + what + " \"$TONEGEN\"";
}

// The binary with the write probe making the listed faults.
std::string Probe(const std::string& faults) {
  return WithWriteProbe() + "WRITE_PROBE_FAULTS='" + faults + "' \"$TONEGEN\"";
}

// The same, and the listed signals arriving once the run has decided how it
// ends: at the report and at the exit.
std::string ProbeLate(const std::string& faults, const std::string& late) {
  return "WRITE_PROBE_LATE='" + late + "' " + Probe(faults);
}

// Keeps what a case measured in the test's record (--gtest_output), so
// that a table of the cases can be made from a run of the suite.
void Measured(int status, const std::string& report, std::size_t written) {
  std::string shown = report;
  const std::size_t end = shown.rfind("\r\n");
  if (end != std::string::npos) shown.replace(end, 2, "\\r\\n");
  ::testing::Test::RecordProperty("exit_status", status);
  ::testing::Test::RecordProperty("report_line", shown);
  ::testing::Test::RecordProperty("bytes_written", std::to_string(written));
}

void ExpectCase(const FaultCase& c, const CommandResult& run, const std::string& out) {
  Measured(run.Status, run.Err, out.size());
  EXPECT_EQ(run.Status, c.Status);
  EXPECT_EQ(run.Err, c.Where.empty() ? std::string() : ReportLine(c.Status, c.Where));
  EXPECT_TRUE(IsPrefixOfCompleteRun(out, c.Written));
}

class OnAFile : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OnAFile, EndsAtTheFault) {
  NEED_TOOLS(ToolsIn(GetParam().Script));
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const CommandResult run = RunShell(GetParam().Script);
  ExpectCase(GetParam(), run, run.Out);
}

// A full disk as a file-size limit: the kernel takes what fits and then
// refuses with EFBIG, the program having set SIGXFSZ aside. dash's ulimit
// counts in 512-byte blocks; prlimit sets the limit to the byte.
INSTANTIATE_TEST_SUITE_P(
    FileSizeLimit, OnAFile,
    ::testing::Values(FaultCase{"RefusedAtACallBoundary", "ulimit -f 2; \"$TONEGEN\"", 101,
                                "0002:0058", 1024},
                      FaultCase{"CutsAnEarlyCallShort", "prlimit --fsize=1000 \"$TONEGEN\"", 101,
                                "0001:03D4", 1000},
                      FaultCase{"CutsTheLastFullCallShort", "prlimit --fsize=16711600 \"$TONEGEN\"",
                                101, "4000:03D0", 16711600},
                      FaultCase{"RefusesTheFinalCall", "ulimit -f 32640; \"$TONEGEN\"", 101,
                                "4000:03FC", 16711680},
                      FaultCase{"CutsTheFinalCallShort", "prlimit --fsize=16711700 \"$TONEGEN\"",
                                101, "4000:03FC", 16711700}),
    CaseName);

// A refused write: the disk is full, the device failed, or the system has
// another reason, whose number is then the status.
INSTANTIATE_TEST_SUITE_P(
    Refused, OnAFile,
    ::testing::Values(
        FaultCase{"NoSpaceAtTheFirstCall", Inject("error=ENOSPC:when=1"), 101, "0001:0054", 0},
        FaultCase{"NoSpaceLater", Inject("error=ENOSPC:when=500"), 101, "003F:02CC", 63872},
        FaultCase{"QuotaExceeded", Inject("error=EDQUOT:when=2"), 101, "0001:00D4", 128},
        FaultCase{"FileTooBig", Inject("error=EFBIG:when=3"), 101, "0001:0154", 256},
        FaultCase{"DeviceFaultAtTheFirstDataCall", Inject("error=EIO:when=1"), 160, "0001:0054", 0},
        FaultCase{"DeviceFaultInTheMiddle", Inject("error=EIO:when=65280"), 160, "2000:03D0",
                  8355712},
        FaultCase{"DeviceFaultAtTheLastCallStraceReaches", Inject("error=EIO:when=65535"), 160,
                  "2020:03D0", 8388352},
        FaultCase{"NotPermitted", Inject("error=EPERM:when=2"), 1, "0001:00D4", 128},
        FaultCase{"NoSuchDevice", Inject("error=ENXIO:when=2"), 6, "0001:00D4", 128},
        FaultCase{"Invalid", Inject("error=EINVAL:when=1000"), 22, "007E:01C8", 127872},
        FaultCase{"BrokenPipe", Inject("error=EPIPE:when=3"), 32, "0001:0154", 256},
        FaultCase{"HighestErrorNumber", Inject("error=EHWPOISON:when=3"), 133, "0001:0154", 256}),
    CaseName);

// Error numbers that cannot be the exit status as they are: too large for
// 8 bits (256 and 512 would end as success, 4095 as a break, 524 as 12), or
// equal to a status with a meaning of its own (ENETUNREACH is 101, a short
// write's). Each ends with 28, which no other outcome gives.
INSTANTIATE_TEST_SUITE_P(
    Unlisted, OnAFile,
    ::testing::Values(FaultCase{"Error256", Inject("error=256:when=2"), 28, "0001:00D4", 128},
                      FaultCase{"Error512", Inject("error=512:when=2"), 28, "0001:00D4", 128},
                      FaultCase{"Error524", Inject("error=524:when=2"), 28, "0001:00D4", 128},
                      FaultCase{"Error4095", Inject("error=4095:when=2"), 28, "0001:00D4", 128},
                      FaultCase{"NetworkUnreachableWhoseNumberIs101",
                                Inject("error=ENETUNREACH:when=2"), 28, "0001:00D4", 128},
                      FaultCase{"Error160", Inject("error=160:when=2"), 28, "0001:00D4", 128},
                      FaultCase{"Error255", Inject("error=255:when=2"), 28, "0001:00D4", 128}),
    CaseName);

// The calls that strace cannot count to: the last 128-byte one and the
// 44-byte one that Finish makes, whose failure is never passed off as
// success.
INSTANTIATE_TEST_SUITE_P(
    LateCall, OnAFile,
    ::testing::Values(
        FaultCase{"DeviceFaultAtTheFirstCall", Probe("1:error=5"), 160, "0001:0054", 0},
        FaultCase{"DeviceFaultAtTheLastFullCall", Probe("130560:error=5"), 160, "4000:03D0",
                  16711552},
        FaultCase{"DeviceFaultAtTheFinalCall", Probe("130561:error=5"), 160, "4000:03FC", 16711680},
        FaultCase{"NoSpaceAtTheFinalCall", Probe("130561:error=28"), 101, "4000:03FC", 16711680},
        FaultCase{"ReaderGoneAtTheFinalCall", Probe("130561:error=32"), 32, "4000:03FC", 16711680},
        FaultCase{"ShortFinalCall", Probe("130561:short=43"), 101, "4000:03FC", 16711723},
        FaultCase{"ShortLastFullCall", Probe("130560:short=1"), 101, "4000:03D0", 16711553}),
    CaseName);

// A file that takes fewer bytes than it was handed has failed. strace's
// retval makes the call without writing; the probe really writes the part.
INSTANTIATE_TEST_SUITE_P(
    ShortCount, OnAFile,
    ::testing::Values(FaultCase{"NothingTaken", Inject("retval=0:when=1"), 101, "0001:0054", 0},
                      FaultCase{"CountShortByOne", Inject("retval=127:when=2"), 101, "0001:00D4",
                                128},
                      FaultCase{"PartWritten", Probe("3:short=100"), 101, "0001:0154", 356}),
    CaseName);

// A console break ends the run with 255 and no report, at a whole call: a
// break that comes while a file is written lets the call finish (strace
// raises the signal as the call starts, and a file's write does not give
// way to it), one that cuts a call off leaves none of its bytes.
INSTANTIATE_TEST_SUITE_P(
    Break, OnAFile,
    ::testing::Values(FaultCase{"InTheFirstCall", Inject("signal=SIGINT:when=1"), 255, "", 128},
                      FaultCase{"InALaterCall", Inject("signal=SIGINT:when=1000"), 255, "", 128000},
                      FaultCase{"CuttingTheFirstCallOff",
                                Inject("error=EINTR:signal=SIGINT:when=1"), 255, "", 0},
                      FaultCase{"CuttingALaterCallOff",
                                Inject("error=EINTR:signal=SIGINT:when=65535"), 255, "", 8388352},
                      FaultCase{"InTheFinalCall", Probe("130561:signal=2"), 255, "", FileLength}),
    CaseName);

// A SIGINT that is ignored when the program starts was meant to be: the
// run keeps it ignored and completes, however the signal comes. A shell
// without job control starts a background job with SIGINT ignored.
INSTANTIATE_TEST_SUITE_P(
    InheritedBreak, OnAFile,
    ::testing::Values(
        FaultCase{"DefaultEndsTheRun", Probe("3:signal=2"), 255, "", 384},
        FaultCase{"IgnoredByTrap", "trap '' INT; " + Probe("3:signal=2"), 0, "", FileLength},
        FaultCase{"IgnoredInABackgroundJob", Probe("3:signal=2") + " & wait $!", 0, "", FileLength},
        FaultCase{"IgnoredAndCuttingACallOff",
                  "trap '' INT; " + Inject("error=EINTR:signal=SIGINT:when=1000"), 0, "",
                  FileLength},
        FaultCase{"IgnoredInABackgroundJobUnderStrace",
                  Inject("signal=SIGINT:when=1000") + " & wait $!", 0, "", FileLength}),
    CaseName);

// Once the run has decided how it ends, no signal changes it: a SIGINT,
// SIGPIPE or SIGXFSZ that comes as the report is written or as the process
// exits, after their handling has been given back, leaves the status, the
// report and the output as they were.
INSTANTIATE_TEST_SUITE_P(
    LateSignal, OnAFile,
    ::testing::Values(
        FaultCase{"BreakAfterACompleteRun", ProbeLate("", "2"), 0, "", FileLength},
        FaultCase{"ReaderGoneAfterACompleteRun", ProbeLate("", "13"), 0, "", FileLength},
        FaultCase{"SizeLimitAfterACompleteRun", ProbeLate("", "25"), 0, "", FileLength},
        FaultCase{"BreakAfterAFailure", ProbeLate("3:error=5", "2"), 160, "0001:0154", 256},
        FaultCase{"AllThreeAfterAFailure", ProbeLate("3:error=5", "2,13,25"), 160, "0001:0154",
                  256},
        FaultCase{"BreakAfterABreak", ProbeLate("3:signal=2", "2"), 255, "", 384},
        FaultCase{"ReaderGoneAfterABreak", ProbeLate("3:signal=2", "13,25"), 255, "", 384}),
    CaseName);

// Not failures: a call cut off by some other signal, and an output that is
// momentarily full, are made again and nothing is lost. (In the last case
// the three calls made again shift the count: call 130,564 is the final
// 44-byte one.)
INSTANTIATE_TEST_SUITE_P(
    NotAFailure, OnAFile,
    ::testing::Values(
        FaultCase{"InterruptedWithoutABreak", Inject("error=EINTR:when=5"), 0, "", FileLength},
        FaultCase{"TryAgain", Inject("error=EAGAIN:when=5"), 0, "", FileLength},
        FaultCase{"SeveralTimesOver", Probe("1:error=11,2:error=4,2000:error=11,130564:error=4"), 0,
                  "", FileLength}),
    CaseName);

// Destinations that fail by themselves.
INSTANTIATE_TEST_SUITE_P(
    Destination, OnAFile,
    ::testing::Values(FaultCase{"StandardOutputClosed", "\"$TONEGEN\" >&-", 9, "0001:0054", 0},
                      FaultCase{"FullDevice", "\"$TONEGEN\" > /dev/full", 101, "0000:0001", 0}),
    CaseName);

TEST(SmallStack, IsEnoughForACompleteRun) {
  if (SanitizerBuild) GTEST_SKIP() << "the sanitizers' runtime needs a larger stack of its own";
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const CommandResult run = RunShell("ulimit -s 64; \"$TONEGEN\"");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(IsPrefixOfCompleteRun(run.Out, FileLength));
}

TEST(FileSizeLimit, KeepsWhatWasThereAndCutsTheCallShort) {
  // Three bytes already in the file put tonegen's calls off the 512-byte
  // blocks of the limit, so its eighth call is cut to 125 bytes.
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const CommandResult run = RunShell("printf xyz; ulimit -f 2; \"$TONEGEN\"");
  ASSERT_EQ(run.Out.substr(0, 3), "xyz");
  ExpectCase({"", "", 101, "0001:03D4", 1021}, run, run.Out.substr(3));
}

// A pseudo-terminal in raw mode, so that the bytes arrive as written.
struct Terminal {
  int Master = -1;
  int Slave = -1;
};

Terminal OpenTerminal() {
  Terminal t;
  t.Master = open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (t.Master < 0 || grantpt(t.Master) != 0 || unlockpt(t.Master) != 0) return t;
  const char* name = ptsname(t.Master);
  if (name == nullptr) return t;
  t.Slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (t.Slave >= 0 && tcgetattr(t.Slave, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(t.Slave, TCSANOW, &mode);
  }
  return t;
}

// Runs `script` with standard output on a terminal; Out is what came out.
CommandResult RunOnTerminal(const std::string& script) {
  Terminal t = OpenTerminal();
  if (t.Slave < 0) return {};
  const pid_t shell = StartShell(script, t.Slave);
  std::string out;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(t.Master, chunk, sizeof chunk);
    if (got > 0) {
      out.append(chunk, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the last holder of the terminal is gone
    }
  }
  close(t.Master);
  CommandResult result = WaitShell(shell);
  result.Out = out;
  return result;
}

class OnATerminal : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OnATerminal, EndsAtTheFault) {
  NEED_TOOLS(ToolsIn(GetParam().Script));
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const CommandResult run = RunOnTerminal(GetParam().Script);
  ExpectCase(GetParam(), run, run.Out);
}

// One call per byte, header included, so a fault at call k names byte k and
// leaves the k-1 bytes before it.
INSTANTIATE_TEST_SUITE_P(
    Terminal, OnATerminal,
    ::testing::Values(
        FaultCase{"DeviceFaultAtTheFirstHeaderByte", Inject("error=EIO:when=1"), 160, "0000:0001",
                  0},
        FaultCase{"DeviceFaultAtHeaderByte2", Inject("error=EIO:when=2"), 160, "0000:0002", 1},
        FaultCase{"NoSpaceAtHeaderByte10", Inject("error=ENOSPC:when=10"), 101, "0000:000A", 9},
        FaultCase{"DeviceFaultAtTheLastHeaderByte", Inject("error=EIO:when=44"), 160, "0000:002C",
                  43},
        FaultCase{"DeviceFaultAtTheFirstDataByte", Inject("error=EIO:when=45"), 160, "0001:0001",
                  44},
        FaultCase{"DeviceFaultAtTheLastByteOfBlock1", Inject("error=EIO:when=1064"), 160,
                  "0001:03FC", 1063},
        FaultCase{"DeviceFaultAtTheFirstByteOfBlock2", Inject("error=EIO:when=1065"), 160,
                  "0002:0001", 1064},
        // strace raises the signal as the call starts; unlike a file's, a
        // terminal's write gives way to it before it writes anything.
        FaultCase{"BreakInAHeaderByte", Inject("signal=SIGINT:when=7"), 255, "", 6},
        FaultCase{"BreakCuttingADataByteOff", Inject("error=EINTR:signal=SIGINT:when=500"), 255, "",
                  499}),
    CaseName);

TEST(Terminal, ShortCountIsDoneAndTheRunGoesOn) {
  // Call 5 takes nothing and counts as done: byte 5 is lost, never retried,
  // and the run goes on until the device fault at call 100 (byte 100).
  const std::string& complete = CompleteRun();
  ASSERT_EQ(complete.size(), FileLength);
  const CommandResult run = RunOnTerminal(Probe("5:short=0,100:error=5"));
  Measured(run.Status, run.Err, run.Out.size());
  EXPECT_EQ(run.Status, 160);
  EXPECT_EQ(run.Err, ReportLine(160, "0001:0038"));
  EXPECT_EQ(run.Out, complete.substr(0, 4) + complete.substr(5, 94));
}

// The system calls in which a writer waits for a full pipe.
const std::vector<long> WriteCalls = {SYS_write};
const std::vector<long> PollCalls = {
#ifdef SYS_poll
    SYS_poll,
#endif
    SYS_ppoll};

struct Pipe {
  int Read = -1;
  int Write = -1;
};

Pipe OpenPipe(bool nonBlocking) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  if (nonBlocking) fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  return {fds[0], fds[1]};
}

// The report's location of output byte `byte` (1 is the header's first):
// the data block and the step in it.
std::string WhereByte(std::size_t byte) {
  char text[24];
  const std::size_t data = byte - 45;
  std::snprintf(text, sizeof text, "%04zX:%04zX", data / 1020 + 1, data % 1020 + 1);
  return text;
}

// The binary writes into a pipe that the test reads for a while and then
// leaves full; a SIGINT from outside, while it waits in `waitingIn`, ends
// the run at once, with the pipe still full: nothing of the waiting call
// was taken, and nothing more.
void BreakWhileWaiting(bool nonBlocking, const std::vector<long>& waitingIn) {
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const Pipe pipe = OpenPipe(nonBlocking);
  ASSERT_GE(pipe.Read, 0);
  const std::size_t read = 256 * 1024;
  const pid_t tonegen = StartShell("exec \"$TONEGEN\"", pipe.Write);
  std::string out;
  ReadUpTo(pipe.Read, out, read);
  const bool waiting = WaitInSystemCall(tonegen, waitingIn);
  const std::size_t held = Held(pipe.Read);
  kill(tonegen, SIGINT);
  const bool ended = EndsSoon(tonegen);
  ReadToEnd(pipe.Read, out);
  close(pipe.Read);
  const CommandResult run = WaitShell(tonegen);
  Measured(run.Status, run.Err, out.size());
  ASSERT_TRUE(waiting) << "the writer never waited in the expected call";
  EXPECT_TRUE(ended) << "the break did not end the run while the pipe stayed full";
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(IsPrefixOfCompleteRun(out, read + held));
}

TEST(SlowPipe, BreakFromOutsideWhileAWriteWaits) { BreakWhileWaiting(false, WriteCalls); }

TEST(NonBlockingPipe, BreakFromOutsideWhileWaitingForRoom) { BreakWhileWaiting(true, PollCalls); }

// The writer fills a pipe and waits in `waitingIn`; then the reader takes
// 1,000 bytes and goes. The call that waited is refused with EPIPE, which
// ends the run with 32, not by SIGPIPE, reported at that call's last byte
// unless `report` is false: the report goes to the same pipe and is lost.
void ReaderGoneWhileWaiting(bool nonBlocking, const std::vector<long>& waitingIn, bool report) {
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const Pipe pipe = OpenPipe(nonBlocking);
  ASSERT_GE(pipe.Read, 0);
  const pid_t tonegen =
      StartShell(report ? "exec \"$TONEGEN\"" : "exec \"$TONEGEN\" 2>&1", pipe.Write);
  const bool waiting = WaitInSystemCall(tonegen, waitingIn);
  const std::size_t held = Held(pipe.Read);
  std::string out;
  ReadUpTo(pipe.Read, out, 1000);
  close(pipe.Read);
  const bool ended = EndsSoon(tonegen);
  const CommandResult run = WaitShell(tonegen);
  Measured(run.Status, run.Err, out.size());
  ASSERT_TRUE(waiting) << "the writer never waited in the expected call";
  EXPECT_TRUE(ended);
  EXPECT_EQ(run.Status, 32);
  EXPECT_EQ(run.Err, report ? ReportLine(32, WhereByte(held + 128)) : "");
  EXPECT_TRUE(IsPrefixOfCompleteRun(out, 1000));
}

TEST(ReaderGone, EndsWithTheErrorNotBySignal) { ReaderGoneWhileWaiting(false, WriteCalls, true); }

TEST(NonBlockingPipe, ReaderGoneWhileWaitingForRoom) {
  ReaderGoneWhileWaiting(true, PollCalls, true);
}

TEST(ReportLost, StandardErrorOnTheSameOutputStillEndsWithTheError) {
  // The report goes where the data went, which takes no more: it is lost,
  // and with the signals' own handling back it must not end the process by
  // SIGPIPE or SIGXFSZ instead of the exit status.
  ReaderGoneWhileWaiting(false, WriteCalls, false);

  // 100 blocks of 512 bytes hold 400 whole calls; call 401 is refused.
  const CommandResult limited = RunShell("ulimit -f 100; \"$TONEGEN\" > cut.wav 2>&1; echo $?");
  EXPECT_EQ(limited.Out, "101\n");
  EXPECT_EQ(limited.Err, "");
  EXPECT_TRUE(IsPrefixOfCompleteRun(ReadFile(ScratchDir() + "/cut.wav"), 51200));
}

TEST(File, BreakFromOutsideEndsAtAWholeCall) {
  // The run stops itself right after its 1,000th call (the write probe
  // raises SIGSTOP), so the break from outside surely comes in the middle
  // of it; it takes effect as that call returns, whose bytes are in the
  // file, and nothing more is written.
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const std::string path = ScratchDir() + "/broken.wav";
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const pid_t tonegen =
      StartShell("export WRITE_PROBE_FAULTS=1000:signal=" + std::to_string(SIGSTOP) + " " +
                     WithWriteProbe() + "; exec \"$TONEGEN\"",
                 file);
  int stopped = 0;
  const bool paused = waitpid(tonegen, &stopped, WUNTRACED) == tonegen && WIFSTOPPED(stopped);
  kill(tonegen, SIGINT);
  kill(tonegen, SIGCONT);
  const CommandResult run = WaitShell(tonegen);
  const std::string out = ReadFile(path);
  Measured(run.Status, run.Err, out.size());
  ASSERT_TRUE(paused) << "the run did not stop at call 1,000";
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(IsPrefixOfCompleteRun(out, 128000));
}

TEST(NonBlockingPipe, ReadLateGivesTheCompleteFile) {
  // The parent left the pipe non-blocking. The test reads nothing until the
  // writer, refused with EAGAIN, waits for room, which the probe counts;
  // then it reads everything, and the refused write is made again.
  ASSERT_EQ(CompleteRun().size(), FileLength);
  const Pipe pipe = OpenPipe(true);
  ASSERT_GE(pipe.Read, 0);
  const pid_t tonegen = StartShell(
      "export WRITE_PROBE_LOG=probe.log " + WithWriteProbe() + "; exec \"$TONEGEN\"", pipe.Write);
  const bool waiting = WaitInSystemCall(tonegen, PollCalls);
  std::string out;
  ReadToEnd(pipe.Read, out);
  close(pipe.Read);
  const CommandResult run = WaitShell(tonegen);
  Measured(run.Status, run.Err, out.size());
  EXPECT_TRUE(waiting) << "the writer never waited in poll";
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(IsPrefixOfCompleteRun(out, FileLength));
  auto log = ReadProbeLog(ScratchDir() + "/probe.log");
  EXPECT_GT(std::stol(log["again"].empty() ? "0" : log["again"]), 0)
      << "the pipe never refused a write";
  EXPECT_EQ(log["taken"], std::to_string(FileLength));
}

TEST(Socket, CountsAsAFile) {
  // A socket is no character device: whole 128-byte calls, the same bytes.
  ASSERT_EQ(CompleteRun().size(), FileLength);
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const pid_t tonegen = StartShell(
      "export WRITE_PROBE_LOG=probe.log " + WithWriteProbe() + "; exec \"$TONEGEN\"", ends[1]);
  std::string out;
  ReadToEnd(ends[0], out);
  close(ends[0]);
  const CommandResult run = WaitShell(tonegen);
  Measured(run.Status, run.Err, out.size());
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(IsPrefixOfCompleteRun(out, FileLength));
  auto log = ReadProbeLog(ScratchDir() + "/probe.log");
  EXPECT_EQ(log["size128"], "130560");
  EXPECT_EQ(log["size44"], "1");
  EXPECT_EQ(log["writes"], "130561");
}

}  // namespace
