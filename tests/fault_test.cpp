// SPDX-License-Identifier: MIT
// The fault suite: the real binary under real faults, one table of them,
// grouped by what the run meets, with the output it writes into as a
// column. Every case is checked the same way (tests/outcome.hpp): the exit
// status, standard error (the one report line, or nothing) and exactly the
// bytes of a complete run that the output got, known from the case.
//
// On a file, pipe or socket write call k carries output bytes 128(k-1)+1 to
// 128k, so a call that fails leaves 128(k-1) bytes and reports the byte
// that filled the buffer, 128k: call 1 reports data byte 84 ("0001:0054"),
// call 130,560 block 16,384 step 976 ("4000:03D0"), and the 44-byte call
// that ends the run the last byte ("4000:03FC"). On a character device, a
// terminal among them, call k is byte k.
//
// The faults come from strace (which counts calls only up to 65,535), from
// file-size limits, from real devices and descriptors, and from the suite's
// own write probe for the late calls and for several faults in one run.
#include <ostream>
#include <string>

#include "common/run_length.hpp"
#include "tests/need_tools.hpp"
#include "tests/outcome.hpp"
#include "tests/outputs.hpp"
#include "tests/probes.hpp"
#include "tests/shell.hpp"

namespace {

// A row of the table: the run, what its standard output is, and how it
// must end, field by field as an Outcome says.
struct FaultCase {
  std::string Name;
  Into Output;
  std::string Script;  // the command; its standard output is the case's Output
  int Status;
  std::string Where;
  std::size_t Written;
  std::size_t Lost = 0;
  std::string Before = "";
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.Name; }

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

const std::string Tonegen = "\"$TONEGEN\"";

using enum Into;

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, Outcome) {
  const FaultCase& c = GetParam();
  NEED_TOOLS(ToolsIn(c.Script));
  const CommandResult run = RunInto(c.Output, c.Script);
  ExpectOutcome({c.Status, c.Where, c.Written, c.Lost, c.Before}, run, run.Out);
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) { return info.param.Name; }

// A full disk as a file-size limit: the kernel takes what fits and then
// refuses with EFBIG, the program having set SIGXFSZ aside. dash's ulimit
// counts in 512-byte blocks; prlimit sets the limit to the byte. Three
// bytes already in the file put the calls off the limit's blocks, so the
// eighth is cut to 125 bytes, and the three stay.
const FaultCase FileSizeLimitCases[] = {
    {"RefusedAtACallBoundary", File, "ulimit -f 2; " + Tonegen, 101, "0002:0058", 1024},
    {"CutsAnEarlyCallShort", File, "prlimit --fsize=1000 " + Tonegen, 101, "0001:03D4", 1000},
    {"CutsTheLastFullCallShort", File, "prlimit --fsize=16711600 " + Tonegen, 101, "4000:03D0",
     16711600},
    {"RefusesTheFinalCall", File, "ulimit -f 32640; " + Tonegen, 101, "4000:03FC", 16711680},
    {"CutsTheFinalCallShort", File, "prlimit --fsize=16711700 " + Tonegen, 101, "4000:03FC",
     16711700},
    {"KeepsWhatWasThereAndCutsTheCallShort", File, "printf xyz; ulimit -f 2; " + Tonegen, 101,
     "0001:03D4", 1021, 0, "xyz"},
};
INSTANTIATE_TEST_SUITE_P(FileSizeLimit, Fault, ::testing::ValuesIn(FileSizeLimitCases), CaseName);

// A refused write: the disk is full, the device failed, or the system has
// another reason, whose number is then the status. On a terminal the fault
// comes at a byte, in the header or in the data.
const FaultCase RefusedCases[] = {
    {"NoSpaceAtTheFirstCall", File, Inject("error=ENOSPC:when=1"), 101, "0001:0054", 0},
    {"NoSpaceLater", File, Inject("error=ENOSPC:when=500"), 101, "003F:02CC", 63872},
    {"QuotaExceeded", File, Inject("error=EDQUOT:when=2"), 101, "0001:00D4", 128},
    {"FileTooBig", File, Inject("error=EFBIG:when=3"), 101, "0001:0154", 256},
    {"DeviceFaultAtTheFirstDataCall", File, Inject("error=EIO:when=1"), 160, "0001:0054", 0},
    {"DeviceFaultInTheMiddle", File, Inject("error=EIO:when=65280"), 160, "2000:03D0", 8355712},
    {"DeviceFaultAtTheLastCallStraceReaches", File, Inject("error=EIO:when=65535"), 160,
     "2020:03D0", 8388352},
    {"NotPermitted", File, Inject("error=EPERM:when=2"), 1, "0001:00D4", 128},
    {"NoSuchDevice", File, Inject("error=ENXIO:when=2"), 6, "0001:00D4", 128},
    {"Invalid", File, Inject("error=EINVAL:when=1000"), 22, "007E:01C8", 127872},
    {"BrokenPipe", File, Inject("error=EPIPE:when=3"), 32, "0001:0154", 256},
    {"HighestErrorNumber", File, Inject("error=EHWPOISON:when=3"), 133, "0001:0154", 256},
    {"DeviceFaultAtTheFirstHeaderByte", Terminal, Inject("error=EIO:when=1"), 160, "0000:0001", 0},
    {"DeviceFaultAtHeaderByte2", Terminal, Inject("error=EIO:when=2"), 160, "0000:0002", 1},
    {"NoSpaceAtHeaderByte10", Terminal, Inject("error=ENOSPC:when=10"), 101, "0000:000A", 9},
    {"DeviceFaultAtTheLastHeaderByte", Terminal, Inject("error=EIO:when=44"), 160, "0000:002C", 43},
    {"DeviceFaultAtTheFirstDataByte", Terminal, Inject("error=EIO:when=45"), 160, "0001:0001", 44},
    {"DeviceFaultAtTheLastByteOfBlock1", Terminal, Inject("error=EIO:when=1064"), 160, "0001:03FC",
     1063},
    {"DeviceFaultAtTheFirstByteOfBlock2", Terminal, Inject("error=EIO:when=1065"), 160, "0002:0001",
     1064},
};
INSTANTIATE_TEST_SUITE_P(Refused, Fault, ::testing::ValuesIn(RefusedCases), CaseName);

// Error numbers that cannot be the exit status as they are. Some are too
// large for 8 bits: 256 and 512 would end as success, 4095 as a break and
// 524 as 12. Others equal a status with a meaning of its own: ENETUNREACH
// is 101, a short write's, 160 is a device fault's and 255 a break's. Each
// ends with 28, which no other outcome gives.
const FaultCase UnlistedCases[] = {
    {"Error256", File, Inject("error=256:when=2"), 28, "0001:00D4", 128},
    {"Error512", File, Inject("error=512:when=2"), 28, "0001:00D4", 128},
    {"Error524", File, Inject("error=524:when=2"), 28, "0001:00D4", 128},
    {"Error4095", File, Inject("error=4095:when=2"), 28, "0001:00D4", 128},
    {"NetworkUnreachableWhoseNumberIs101", File, Inject("error=ENETUNREACH:when=2"), 28,
     "0001:00D4", 128},
    {"Error160", File, Inject("error=160:when=2"), 28, "0001:00D4", 128},
    {"Error255", File, Inject("error=255:when=2"), 28, "0001:00D4", 128},
};
INSTANTIATE_TEST_SUITE_P(Unlisted, Fault, ::testing::ValuesIn(UnlistedCases), CaseName);

// The calls that strace cannot count to, faults made by the write probe:
// the last 128-byte one and the 44-byte one that Finish makes, whose
// failure is never passed off as success. The first case is the fault that
// strace makes at the first call, to show that the probe counts the calls
// as strace does.
const FaultCase LateCallCases[] = {
    {"DeviceFaultAtTheFirstCall", File, Probe("1:error=5"), 160, "0001:0054", 0},
    {"DeviceFaultAtTheLastFullCall", File, Probe("130560:error=5"), 160, "4000:03D0", 16711552},
    {"DeviceFaultAtTheFinalCall", File, Probe("130561:error=5"), 160, "4000:03FC", 16711680},
    {"NoSpaceAtTheFinalCall", File, Probe("130561:error=28"), 101, "4000:03FC", 16711680},
    {"ReaderGoneAtTheFinalCall", File, Probe("130561:error=32"), 32, "4000:03FC", 16711680},
    {"ShortFinalCall", File, Probe("130561:short=43"), 101, "4000:03FC", 16711723},
    {"ShortLastFullCall", File, Probe("130560:short=1"), 101, "4000:03D0", 16711553},
};
INSTANTIATE_TEST_SUITE_P(LateCall, Fault, ::testing::ValuesIn(LateCallCases), CaseName);

// A file that takes fewer bytes than it was handed has failed. strace's
// retval makes the call without writing; the probe really writes the part.
// A terminal's byte that is not taken counts as done: it is lost, never
// made again, and the run goes on, here to a device fault at byte 100.
const FaultCase ShortCountCases[] = {
    {"NothingTaken", File, Inject("retval=0:when=1"), 101, "0001:0054", 0},
    {"CountShortByOne", File, Inject("retval=127:when=2"), 101, "0001:00D4", 128},
    {"PartWritten", File, Probe("3:short=100"), 101, "0001:0154", 356},
    {"NothingTakenOfATerminalsByte", Terminal, Probe("5:short=0,100:error=5"), 160, "0001:0038", 99,
     5},
};
INSTANTIATE_TEST_SUITE_P(ShortCount, Fault, ::testing::ValuesIn(ShortCountCases), CaseName);

// A console break ends the run with 255 and no report, at a whole call.
// strace raises the signal as the call starts: a file's write does not give
// way to it and finishes, and the run ends as the call returns; a
// terminal's write gives way before it writes anything. A call that the
// break cuts off leaves none of its bytes.
const FaultCase BreakCases[] = {
    {"InTheFirstCall", File, Inject("signal=SIGINT:when=1"), 255, "", 128},
    {"InALaterCall", File, Inject("signal=SIGINT:when=1000"), 255, "", 128000},
    {"CuttingTheFirstCallOff", File, Inject("error=EINTR:signal=SIGINT:when=1"), 255, "", 0},
    {"CuttingALaterCallOff", File, Inject("error=EINTR:signal=SIGINT:when=65535"), 255, "",
     8388352},
    {"InTheFinalCall", File, Probe("130561:signal=2"), 255, "", FileLength},
    {"InAHeaderByte", Terminal, Inject("signal=SIGINT:when=7"), 255, "", 6},
    {"CuttingADataByteOff", Terminal, Inject("error=EINTR:signal=SIGINT:when=500"), 255, "", 499},
};
INSTANTIATE_TEST_SUITE_P(Break, Fault, ::testing::ValuesIn(BreakCases), CaseName);

// A SIGINT that is ignored when the program starts was meant to be: the
// run keeps it ignored and completes, however the signal comes. A shell
// without job control starts a background job with SIGINT ignored. The
// first case is the same signal not ignored, which ends the run.
const FaultCase InheritedBreakCases[] = {
    {"DefaultEndsTheRun", File, Probe("3:signal=2"), 255, "", 384},
    {"IgnoredByTrap", File, "trap '' INT; " + Probe("3:signal=2"), 0, "", FileLength},
    {"IgnoredInABackgroundJob", File, Probe("3:signal=2") + " & wait $!", 0, "", FileLength},
    {"IgnoredAndCuttingACallOff", File,
     "trap '' INT; " + Inject("error=EINTR:signal=SIGINT:when=1000"), 0, "", FileLength},
    {"IgnoredInABackgroundJobUnderStrace", File, Inject("signal=SIGINT:when=1000") + " & wait $!",
     0, "", FileLength},
};
INSTANTIATE_TEST_SUITE_P(InheritedBreak, Fault, ::testing::ValuesIn(InheritedBreakCases), CaseName);

// Once the run has decided how it ends, no signal changes it: a SIGINT,
// SIGPIPE or SIGXFSZ that comes as the report is written or as the process
// exits, after their handling has been given back, leaves the status, the
// report and the output as they were.
const FaultCase LateSignalCases[] = {
    {"BreakAfterACompleteRun", File, ProbeLate("", "2"), 0, "", FileLength},
    {"ReaderGoneAfterACompleteRun", File, ProbeLate("", "13"), 0, "", FileLength},
    {"SizeLimitAfterACompleteRun", File, ProbeLate("", "25"), 0, "", FileLength},
    {"BreakAfterAFailure", File, ProbeLate("3:error=5", "2"), 160, "0001:0154", 256},
    {"AllThreeAfterAFailure", File, ProbeLate("3:error=5", "2,13,25"), 160, "0001:0154", 256},
    {"BreakAfterABreak", File, ProbeLate("3:signal=2", "2"), 255, "", 384},
    {"ReaderGoneAfterABreak", File, ProbeLate("3:signal=2", "13,25"), 255, "", 384},
};
INSTANTIATE_TEST_SUITE_P(LateSignal, Fault, ::testing::ValuesIn(LateSignalCases), CaseName);

// The report goes where the data went, which takes no more: it is lost,
// and with the signals' own handling back, the size limit must not end the
// process by SIGXFSZ instead of the exit status. 100 blocks of 512 bytes
// hold 400 whole calls; call 401 is refused.
const FaultCase ReportLostCases[] = {
    {"IntoTheFileThatIsFull", File, "ulimit -f 100; " + Tonegen + " 2>&1", 101, "", 51200},
};
INSTANTIATE_TEST_SUITE_P(ReportLost, Fault, ::testing::ValuesIn(ReportLostCases), CaseName);

// Not failures: a call cut off by some other signal, and an output that is
// momentarily full, are made again and nothing is lost. (In the last case
// the three calls made again shift the count: call 130,564 is the final
// 44-byte one.)
const FaultCase NotAFailureCases[] = {
    {"InterruptedWithoutABreak", File, Inject("error=EINTR:when=5"), 0, "", FileLength},
    {"TryAgain", File, Inject("error=EAGAIN:when=5"), 0, "", FileLength},
    {"SeveralTimesOver", File, Probe("1:error=11,2:error=4,2000:error=11,130564:error=4"), 0, "",
     FileLength},
};
INSTANTIATE_TEST_SUITE_P(NotAFailure, Fault, ::testing::ValuesIn(NotAFailureCases), CaseName);

// The outputs by themselves: the same bytes, again, on each that takes
// them, and a failure at the first write on those that cannot: a missing
// descriptor at the first call, a full device at the first byte.
const FaultCase DestinationCases[] = {
    {"CompleteOnAFile", File, Tonegen, 0, "", FileLength},
    {"CompleteThroughAPipe", Pipe, Tonegen, 0, "", FileLength},
    {"CompleteThroughASocket", Socket, Tonegen, 0, "", FileLength},
    {"StandardOutputClosed", Closed, Tonegen, 9, "0001:0054", 0},
    {"FullDevice", FullDevice, Tonegen, 101, "0000:0001", 0},
};
INSTANTIATE_TEST_SUITE_P(Destination, Fault, ::testing::ValuesIn(DestinationCases), CaseName);

// A 64 KiB stack is enough for a complete run.
TEST(SmallStack, IsEnoughForACompleteRun) {
  if (SanitizerBuild) GTEST_SKIP() << "the sanitizers' runtime needs a larger stack of its own";
  const CommandResult run = RunShell("ulimit -s 64; " + Tonegen);
  ExpectOutcome({0, "", FileLength}, run, run.Out);
}

}  // namespace
