// SPDX-License-Identifier: MIT
// TONEGEN.COM under DOSBox, headless, as a DOS user runs it: complete
// runs to a file and to NUL, a real full disk, and the batch file of its
// manual; and the block copies of the DOS build, run where they are built
// for, and the oscillator's block form against its literal form as the DOS
// build compiles them. The failure paths are driver_test.cpp's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/complete_run.hpp"
#include "tests/dos/dosbox.hpp"
#include "tests/need_tools.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"
#include "tone/oscillator_against_literal_test.hpp"

// The byte-exact file, and ERRORLEVEL 0.
TEST_F(UnderDosBox, CompleteRunToAFile) {
  std::vector<std::string> lines = {"TONEGEN > RUN.WAV"};
  for (const std::string& line : SaveErrorLevel("STATUS.TXT")) lines.push_back(line);
  ASSERT_EQ(RunDosBox(lines), 0);
  EXPECT_EQ(ReadFile(Dir + "/STATUS.TXT"), "exit 0\r\n");
  EXPECT_EQ(ReadFile(Dir + "/RUN.WAV").size(), FileLength);
  EXPECT_EQ(Sha256Of(ReadFile(Dir + "/RUN.WAV")), FileSha256);
}

// NUL is a character device: one write per byte, and every one is taken.
TEST_F(UnderDosBox, CompleteRunToNul) {
  std::vector<std::string> lines = {"TONEGEN > NUL"};
  for (const std::string& line : SaveErrorLevel("STATUS.TXT")) lines.push_back(line);
  ASSERT_EQ(RunDosBox(lines), 0);
  EXPECT_EQ(ReadFile(Dir + "/STATUS.TXT"), "exit 0\r\n");
}

// A real full disk: a 1 MiB filesystem of the host's, mounted as D:. DOSBox
// shows a full disk only as a short write, and drops up to 4 KiB that it
// had reported as written, so the file is a prefix of the stream but not
// necessarily the exact one.
TEST_F(UnderDosBox, FullDiskEndsWith101) {
  NEED_TOOLS("unshare");
  // A mount namespace of its own, as root or in a user namespace.
  std::string unshare;
  for (const char* words : {"unshare --mount", "unshare --mount --map-root-user"}) {
    const std::string probe =
        std::string(words) + " sh -c 'mount -t tmpfs -o size=1m tonegen small' 2>&1 && echo yes";
    if (RunShell("cd '" + Dir + "' && mkdir -p small && " + probe).Out == "yes\n") {
      unshare = words;
      break;
    }
  }
  if (unshare.empty()) GTEST_SKIP() << "cannot mount a small filesystem here (unshare --mount)";

  std::vector<std::string> lines = {"TONEGEN > D:\\RUN.WAV"};
  for (const std::string& line : SaveErrorLevel("STATUS.TXT")) lines.push_back(line);
  const std::string wrap = unshare +
                           " sh -c 'mount -t tmpfs -o size=1m tonegen small && \"$@\"; status=$?; "
                           "cp small/RUN.WAV full.wav; exit $status' sh";
  ASSERT_EQ(RunDosBox(lines, wrap, "-c \"mount d $PWD/small\""), 0);
  EXPECT_EQ(ReadFile(Dir + "/STATUS.TXT"), "exit 101\r\n");
  const std::string written = ReadFile(Dir + "/full.wav");
  EXPECT_GT(written.size(), 1000000u);
  EXPECT_LE(written.size(), 1u << 20);
  EXPECT_TRUE(IsPrefixOfCompleteRun(written, written.size()));
}

// memset, memcpy and memmove of the DOS build, run in DOS by MEMTEST.COM
// (tests/dos/driver/memtest.cpp) against the same done byte by byte: the
// overlapping moves both ways among them.
TEST_F(UnderDosBox, MemoryFunctions) {
  std::vector<std::string> lines = {"MEMTEST > MEMTEST.TXT"};
  for (const std::string& line : SaveErrorLevel("STATUS.TXT")) lines.push_back(line);
  ASSERT_EQ(RunDosBox(lines), 0);
  EXPECT_EQ(ReadFile(Dir + "/MEMTEST.TXT"), "cases, wrong: 1792 0 0\r\n");
  EXPECT_EQ(ReadFile(Dir + "/STATUS.TXT"), "exit 0\r\n");
}

// StepBytes against StepByte as the DOS build compiles them, the walk's
// tables in the segments after the program's, run in DOS by STEPTEST.COM
// (tests/dos/driver/steptest.cpp): every edge state, as it is and walking
// with each source, for 6 lengths, and every state of the sweep, the
// host's tests' own (tone/oscillator_against_literal_test.hpp).
TEST_F(UnderDosBox, BlockFormAgainstTheLiteralStep) {
  std::vector<std::string> lines = {"STEPTEST > STEPTEST.TXT"};
  for (const std::string& line : SaveErrorLevel("STATUS.TXT")) lines.push_back(line);
  ASSERT_EQ(RunDosBox(lines), 0);
  EXPECT_EQ(ReadFile(Dir + "/STEPTEST.TXT"),
            "edge runs " + std::to_string(EdgeStateCount * 6) + ", swept runs " +
                std::to_string(SweptSources * SweptStatesEach) + ", wrong 0\r\n");
  EXPECT_EQ(ReadFile(Dir + "/STATUS.TXT"), "exit 0\r\n");
}

namespace {

// The batch file of the manual: its one block of lines indented by four
// spaces that tests IF ERRORLEVEL, without the indent.
std::vector<std::string> BatchOfTheManual(const std::string& manual) {
  std::vector<std::vector<std::string>> blocks(1);
  std::size_t at = 0;
  while (at < manual.size()) {
    std::size_t end = manual.find('\n', at);
    if (end == std::string::npos) end = manual.size();
    const std::string line = manual.substr(at, end - at);
    at = end + 1;
    if (line.rfind("    ", 0) == 0) {
      blocks.back().push_back(line.substr(4));
    } else if (!blocks.back().empty()) {
      blocks.emplace_back();
    }
  }
  std::vector<std::string> batch;
  for (const std::vector<std::string>& block : blocks) {
    for (const std::string& line : block) {
      if (line.rfind("IF ERRORLEVEL", 0) == 0) {
        EXPECT_TRUE(batch.empty()) << "more than one batch file tests IF ERRORLEVEL";
        batch = block;
        break;
      }
    }
  }
  return batch;
}

}  // namespace

// The manual's batch file as a DOS user copies it, run for each outcome's
// exit code with a stand-in TONEGEN.COM that only ends with that code
// (MOV AX,4C00h+code; INT 21h): every code must reach the words of its
// meaning in the manual's table, through labels the batch file has.
TEST_F(UnderDosBox, ManualsBatchFileTellsEveryOutcome) {
  const std::vector<std::string> batch = BatchOfTheManual(ReadFile(TONEGEN_DOS_MANUAL));
  ASSERT_FALSE(batch.empty()) << "no batch file in " TONEGEN_DOS_MANUAL;
  ASSERT_EQ(batch[1], "TONEGEN > TONE.WAV");
  // What it echoes goes to a file, for the test to read.
  std::vector<std::string> copied;
  for (const std::string& line : batch)
    copied.push_back(line.rfind("ECHO ", 0) == 0 ? line + ">> SAID.TXT" : line);
  WriteFile(Dir + "/MANUAL.BAT", DosLines(copied));

  const std::string refused = "DOS refused a write.";
  const std::string device = "A device error: the disk, the port or the printer failed.";
  struct Case {
    int Code;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {0, "The file is complete."},
      {5, refused},
      {6, refused},
      {7, refused},
      {8, "TONEGEN needs more free memory."},
      {9, refused},
      {18, refused},
      {19, "TONEGEN needs a 386 or later."},
      {20, refused},
      {28, refused},
      {100, refused},
      {101, "The disk is full."},
      {102, refused},
      {149, refused},
      {150, device},
      {152, device},
      {162, device},
      {181, device},
      {182, refused},
      {254, refused},
      {255, "Ended by Ctrl-C or Ctrl-Break."},
  };
  std::vector<std::string> lines;
  std::string expected;
  for (const Case& c : cases) {
    const std::string program = "E" + std::to_string(c.Code) + ".COM";
    const std::string code = {'\xB8', static_cast<char>(c.Code), '\x4C', '\xCD', '\x21'};
    ASSERT_TRUE(WriteFile(Dir + "/" + program, code));
    lines.push_back("COPY " + program + " TONEGEN.COM > NUL");
    lines.push_back("ECHO code " + std::to_string(c.Code) + ">> SAID.TXT");
    lines.push_back("CALL MANUAL.BAT");
    expected += "code " + std::to_string(c.Code) + "\r\n" + c.Says + "\r\n";
  }
  ASSERT_EQ(RunDosBox(lines), 0);
  EXPECT_EQ(ReadFile(Dir + "/SAID.TXT"), expected);
}
