// SPDX-License-Identifier: MIT
// The binary writing into a pipe that the test stops reading. The test
// takes the first 1,000 bytes, then waits until the writer waits for room
// (in write(2) on a blocking pipe; in poll(2) on a pipe its parent left
// non-blocking, where a write is refused with EAGAIN), sees what the pipe
// holds, and only then acts. So the run has handed over exactly the bytes
// read and the bytes held, and the call that waits carries the next 128.
// Each case is checked as the fault suite's are (tests/outcome.hpp).
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/outcome.hpp"
#include "tests/probes.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"

namespace {

// What the reader does while the writer waits.
enum class Act {
  Break,            // a SIGINT from outside
  BreakAtRefusal,   // none; the write probe raises SIGINT as the pipe
                    // refuses a write, before the writer waits for room
  Go,               // closes its end
  GoWithTheReport,  // closes its end, where standard error goes too
  ReadTheRest,      // reads on, to the end
};

struct WaitingCase {
  std::string Name;
  bool NonBlocking;
  Act Reader;
};

void PrintTo(const WaitingCase& c, std::ostream* out) { *out << c.Name; }

// The system calls in which a writer waits for a full pipe.
const std::vector<long> WriteCalls = {SYS_write};
const std::vector<long> PollCalls = {
#ifdef SYS_poll
    SYS_poll,
#endif
    SYS_ppoll};

constexpr std::size_t ReadFirst = 1000;

class FullPipe : public ::testing::TestWithParam<WaitingCase> {};

// A break ends the run at once, with the pipe still full. Nothing of the
// waiting call was taken, and nothing more. A reader that goes makes the
// waiting call fail with EPIPE. That ends the run with 32, not by SIGPIPE,
// reported at the call's last byte. A report that goes to the same pipe is
// lost, and with the signals' own handling back it must not end the
// process by SIGPIPE either. A reader that reads on gets the complete file,
// the refused write made again. A break that comes between the refusal
// and the wait for room must end the run then, not leave it waiting on a
// reader that never reads. The probe's log shows that the one write that
// was refused carried the break.
TEST_P(FullPipe, WhileTheWriterWaits) {
  const WaitingCase& c = GetParam();
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  if (c.NonBlocking) fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  const std::string script =
      c.Reader == Act::GoWithTheReport ? "exec \"$TONEGEN\" 2>&1"
      : c.Reader == Act::BreakAtRefusal
          ? "export WRITE_PROBE_LOG=probe.log WRITE_PROBE_FAULTS=1:again=2 " + WithWriteProbe() +
                "; exec \"$TONEGEN\""
      : c.Reader == Act::ReadTheRest
          ? "export WRITE_PROBE_LOG=probe.log " + WithWriteProbe() + "; exec \"$TONEGEN\""
          : "exec \"$TONEGEN\"";
  const pid_t tonegen = StartShell(script, ends[1]);
  std::string out;
  ReadUpTo(ends[0], out, ReadFirst);
  const bool waiting = c.Reader == Act::BreakAtRefusal ||
                       WaitInSystemCall(tonegen, c.NonBlocking ? PollCalls : WriteCalls);
  bool ended = c.Reader != Act::BreakAtRefusal || EndsSoon(tonegen);
  const std::size_t handed = out.size() + Held(ends[0]);
  Outcome expected{0, "", FileLength};
  switch (c.Reader) {
    case Act::BreakAtRefusal:
      ReadToEnd(ends[0], out);
      expected = {255, "", handed};
      break;
    case Act::Break:
      kill(tonegen, SIGINT);
      ended = EndsSoon(tonegen);
      ReadToEnd(ends[0], out);
      expected = {255, "", handed};
      break;
    case Act::Go:
    case Act::GoWithTheReport:
      close(ends[0]);
      ends[0] = -1;
      ended = EndsSoon(tonegen);
      expected = {32, c.Reader == Act::Go ? ByteLocation(handed + HandOverLength) : "", ReadFirst};
      break;
    case Act::ReadTheRest:
      ReadToEnd(ends[0], out);
      break;
  }
  if (ends[0] >= 0) close(ends[0]);
  const CommandResult run = WaitShell(tonegen);
  ASSERT_TRUE(waiting) << "the writer never waited for room";
  EXPECT_TRUE(ended) << "the run did not end soon after the break or the reader's act";
  ExpectOutcome(expected, run, out);
  if (c.Reader == Act::BreakAtRefusal) {
    auto log = ReadProbeLog(ScratchDir() + "/probe.log");
    EXPECT_EQ(log["again"], "1") << "not one refused write, with the break after it";
  }
  if (c.Reader == Act::ReadTheRest) {
    auto log = ReadProbeLog(ScratchDir() + "/probe.log");
    EXPECT_GT(std::stol(log["again"].empty() ? "0" : log["again"]), 0)
        << "the pipe never refused a write";
    EXPECT_EQ(log["taken"], std::to_string(FileLength));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reader, FullPipe,
    ::testing::Values(WaitingCase{"BreaksWhileAWriteWaits", false, Act::Break},
                      WaitingCase{"BreaksWhileWaitingForRoom", true, Act::Break},
                      WaitingCase{"BreaksAsAWriteIsRefused", true, Act::BreakAtRefusal},
                      WaitingCase{"GoesWhileAWriteWaits", false, Act::Go},
                      WaitingCase{"GoesWhileWaitingForRoom", true, Act::Go},
                      WaitingCase{"GoesWithTheReportOnThePipe", false, Act::GoWithTheReport},
                      WaitingCase{"ReadsTheRestAfterWaitingForRoom", true, Act::ReadTheRest}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
