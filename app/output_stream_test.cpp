// SPDX-License-Identifier: MIT
#include "app/output_stream.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "app/end_run.hpp"
#include "app/run.hpp"
#include "common/status.hpp"
#include "platform/test_platform.hpp"

namespace {

// Checks the output stream and the end path against a scripted platform. TestOs() is the state
// shared by the stream's platform calls and the expectations: a test scripts an outcome under the
// number of a write, counted from 1, pushes bytes through, then reads back the sizes asked for,
// the bytes taken, the report and the order of events. Script and IsDevice must be set before the
// bytes flow, and SetUpOutput must come after IsDevice, which it reads once.
class Output : public ::testing::Test {
 protected:
  void SetUp() override { TestOs() = TestPlatform{}; }

  // Puts bytes 0, 1, 2, ... until `count` are put or a hand-over fails;
  // returns how many were put.
  static std::size_t PutCounting(OutputStream& out, std::size_t count) {
    // The cast wraps at 256, so byte 256 is 0 again; Counting wraps the same way, which lets the
    // two be compared.
    for (std::size_t i = 0; i < count; ++i) {
      PutByte(out, static_cast<std::uint8_t>(i));
      if (Stopped(out)) return i + 1;
    }
    return count;
  }

  static std::vector<unsigned char> Counting(std::size_t from, std::size_t to) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = from; i < to; ++i) bytes.push_back(static_cast<unsigned char>(i));
    return bytes;
  }

  // Runs the end path and returns its exit status.
  static int Ended(OutputStream& out, int status, bool failed, Location where) {
    // The test platform's exit arrives here as an exception, which is how a function that never
    // returns can be tested; -1 would mean that no exit was seen.
    try {
      EndRun(out, status, failed, where);
    } catch (const ProcessEnded& ended) {
      return ended.Status;
    }
    return -1;
  }
};

}  // namespace

TEST_F(Output, FileGetsWholeBuffersThenTheRestAtFinish) {
  OutputStream out;
  SetUpOutput(out);
  // 300 = 128 + 128 + 44: two full buffers go out on the way and 44 bytes wait for Finish.
  EXPECT_EQ(PutCounting(out, 300), 300u);
  EXPECT_EQ(TestOs().Calls, (std::vector<std::size_t>{128, 128}));
  Finish(out);
  EXPECT_EQ(TestOs().Calls, (std::vector<std::size_t>{128, 128, 44}));
  EXPECT_EQ(TestOs().Taken, Counting(0, 300));
  Finish(out);
  EXPECT_EQ(TestOs().Calls.size(), 3u) << "an empty buffer hands over nothing";
}

TEST_F(Output, DeviceGetsEveryByteAtOnce) {
  TestOs().IsDevice = true;
  OutputStream out;
  SetUpOutput(out);
  PutCounting(out, 5);
  EXPECT_EQ(TestOs().Calls, (std::vector<std::size_t>(5, 1)));
}

TEST_F(Output, RefusalsAndShortCounts) {
  struct Case {
    bool Device;
    ScriptedWrite Second;  // the outcome of the second hand-over
    int Error;             // what the stream makes of it
  };
  const Case cases[] = {
      {false, {127, 0, false}, ShortWriteError},
      {false, {0, 0, false}, ShortWriteError},
      {false, {0, 28, false}, 28},
      {false, {0, ShortWriteError, false}, ShortWriteError},
      {false, {0, 160, false}, 160},
      {true, {0, 0, false}, 0},  // a device that takes less counts as done
      {true, {0, 32, false}, 32},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not per case, so the script and records of the case before are
    // cleared here.
    TestOs() = TestPlatform{};
    TestOs().IsDevice = c.Device;
    TestOs().Script[2] = c.Second;
    OutputStream out;
    SetUpOutput(out);
    // A device hands over each byte, so its second hand-over is at byte 2; a file's is at byte 2 *
    // 128 = 256.
    const std::size_t secondHandOver = c.Device ? 2 : 256;
    const std::size_t put = PutCounting(out, 1000);
    EXPECT_EQ(out.Error, c.Error) << "device " << c.Device << " error " << c.Second.Error;
    EXPECT_EQ(put, c.Error != 0 ? secondHandOver : 1000u);
    // On a device HandOverAt is 1, so the remainder is 0 for a run that goes through.
    EXPECT_EQ(out.Count, c.Error != 0 ? 0u : put % out.HandOverAt)
        << "the failed bytes are dropped";
  }
}

TEST_F(Output, PutBytesMakesTheHandOversOfOnePutBytePerByte) {
  // Runs of the block's length after the header's 44 bytes cross the
  // 128-byte boundaries at every offset; each case stops, or not, at a
  // different hand-over, on a file and on a device.
  struct Case {
    bool Device;
    std::size_t Call;  // the hand-over that fails or meets a break, 0 for none
    ScriptedWrite Outcome;
  };
  // Hand-over 9 of a file holds bytes 1025 to 1152 and block 1 ends at byte 44 + 1020 = 1064, so
  // that write mixes 40 copied bytes with 88 of block 2. On a device, call 45 is the first data
  // byte and call 1065 the first byte of block 2.
  const Case cases[] = {
      {false, 0, {}},
      {false, 1, {0, 28, false}},
      {false, 9, {100, 0, false}},
      {false, 17, {128, 0, true}},
      {true, 0, {}},
      {true, 45, {0, 5, false}},
      {true, 1065, {1, 0, true}},
  };
  for (const Case& c : cases) {
    auto run = [&c](bool aRunAtATime) {
      TestOs() = TestPlatform{};
      TestOs().IsDevice = c.Device;
      if (c.Call != 0) TestOs().Script[c.Call] = c.Outcome;
      OutputStream out;
      SetUpOutput(out);
      std::vector<std::uint8_t> bytes(5 * 1020);
      // 7 is odd, so 256 bytes in a row all differ and a misplaced run shows up in Taken.
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
      std::size_t put = PutCounting(out, 44);
      for (std::size_t at = 0; at < bytes.size() && !Stopped(out); at += 1020) {
        const std::span<const std::uint8_t> block(bytes.data() + at, 1020);
        if (aRunAtATime) {
          // Both branches count the byte whose hand-over stopped the stream, so put must agree
          // even when a run ends early.
          put += PutBytes(out, block);
        } else {
          for (const std::uint8_t byte : block) {
            PutByte(out, byte);
            ++put;
            if (Stopped(out)) break;
          }
        }
      }
      return std::make_tuple(put, out.Error, out.BreakSeen, out.Count, TestOs().Calls,
                             TestOs().Taken);
    };
    EXPECT_EQ(run(true), run(false)) << "device " << c.Device << " call " << c.Call;
  }
}

TEST_F(Output, FailedHandOverIsNeverRetriedAndNamesItsByte) {
  // The second hand-over of a file is bytes 129..256 of the file, and
  // byte 256 is the 212th data byte of block 1.
  TestOs().Script[2] = {0, 160, false};
  OutputStream out;
  SetUpOutput(out);
  ToneState tone;
  RandomSource random;
  int status = -1;
  try {
    WriteHeader(out);
    WriteBlocks(out, tone, random);
  } catch (const ProcessEnded& ended) {
    status = ended.Status;
  }
  EXPECT_EQ(status, 160);
  EXPECT_EQ(TestOs().Calls, (std::vector<std::size_t>{128, 128}));
  // Calls lists the refused write too, while Taken holds only what was accepted, here the first
  // 128 bytes.
  EXPECT_EQ(TestOs().Taken.size(), 128u);
  // Step 212 is D4 in hexadecimal.
  EXPECT_EQ(TestOs().Report, "Runtime error 160 at 0001:00D4.\r\n");
}

TEST_F(Output, BreakDuringAHandOverEndsTheRunWithNothingMore) {
  TestOs().Script[2] = {128, 0, true};
  OutputStream out;
  SetUpOutput(out);
  EXPECT_EQ(PutCounting(out, 1000), 256u);
  EXPECT_TRUE(out.BreakSeen);
  // The break is noticed before the outcome is recorded, so out.Error is still 0; EndRun replaces
  // that status and drops the failure passed in.
  EXPECT_EQ(Ended(out, out.Error, true, {1, 1}), BreakExitStatus);
  EXPECT_EQ(TestOs().Calls.size(), 2u);
  EXPECT_EQ(TestOs().Taken, Counting(0, 256));
  EXPECT_EQ(TestOs().Events, (std::vector<std::string>{"release", "exit"})) << "no report";
}

TEST_F(Output, BreakPendingBeforeTheWriteMakesNoWrite) {
  TestOs().BreakPending = true;
  OutputStream out;
  SetUpOutput(out);
  // The break is looked for only at a hand-over, so a whole buffer of 128 bytes is accepted first.
  EXPECT_EQ(PutCounting(out, 1000), 128u);
  EXPECT_TRUE(out.BreakSeen);
  EXPECT_EQ(Ended(out, 0, false, {16384, 1020}), BreakExitStatus);
  EXPECT_TRUE(TestOs().Calls.empty());
  EXPECT_EQ(TestOs().Events, (std::vector<std::string>{"release", "exit"})) << "no report";
}

TEST_F(Output, BreakInTheFinalHandOverEndsAsABreak) {
  // 44 bytes do not fill the buffer, so the first write is the one Finish makes inside EndRun.
  TestOs().Script[1] = {44, 0, true};
  OutputStream out;
  SetUpOutput(out);
  PutCounting(out, 44);
  EXPECT_EQ(Ended(out, 0, false, {16384, 1020}), BreakExitStatus);
  EXPECT_EQ(TestOs().Events, (std::vector<std::string>{"release", "exit"})) << "no report";
}

TEST_F(Output, FinalHandOverFailureIsReportedAtTheLastByte) {
  TestOs().Script[1] = {0, 28, false};
  OutputStream out;
  SetUpOutput(out);
  PutCounting(out, 44);
  // The run is passed in as a success; the error from the last flush turns it into a failure with
  // status 28.
  EXPECT_EQ(Ended(out, 0, false, {16384, 1020}), 28);
  EXPECT_EQ(TestOs().Report, "Runtime error 028 at 4000:03FC.\r\n");
  EXPECT_EQ(TestOs().Events, (std::vector<std::string>{"release", "report", "exit"}));
}

TEST_F(Output, CompleteEndHasNoReport) {
  OutputStream out;
  SetUpOutput(out);
  PutCounting(out, 44);
  EXPECT_EQ(Ended(out, 0, false, {16384, 1020}), 0);
  // The single write of 44 comes from EndRun itself, as no test code calls Finish here.
  EXPECT_EQ(TestOs().Calls, (std::vector<std::size_t>{44}));
  EXPECT_EQ(TestOs().Events, (std::vector<std::string>{"release", "exit"}));
}

TEST(Report, FixedWidthNumbers) {
  struct Case {
    int Error;
    Location Where;
    const char* Text;
  };
  // The numbers cover zero padding and each width in use: 9 gives 009, 98 gives 0062 and 472 = 256
  // + 216 gives 01D8.
  const Case cases[] = {
      {9, {1, 84}, "Runtime error 009 at 0001:0054.\r\n"},
      {101, {98, 472}, "Runtime error 101 at 0062:01D8.\r\n"},
      {160, {16384, 1020}, "Runtime error 160 at 4000:03FC.\r\n"},
      {28, {0, 44}, "Runtime error 028 at 0000:002C.\r\n"},
      {255, {0, 1}, "Runtime error 255 at 0000:0001.\r\n"},
  };
  for (const Case& c : cases) {
    char text[ReportLength];
    FormatReport(text, c.Error, c.Where);
    // The length is passed because the text has no terminator to stop at.
    EXPECT_EQ(std::string(text, ReportLength), c.Text);
  }
}
