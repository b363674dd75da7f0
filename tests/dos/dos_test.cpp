// TONEGEN.COM under DOSBox, headless: complete runs as a DOS user makes
// them, a full disk, and the failure paths through TESTDRV.COM, the DOS
// side of these tests, which runs the program as DOS does and puts one
// fault into its DOS calls (see tests/dos/driver/driver.cpp).
//
// Each test runs one DOSBox session in its own scratch folder, mounted as
// C:, with a batch file RUN.BAT that DOSBox calls and then exits. Every
// session is bounded by timeout -s KILL, since DOSBox ignores SIGTERM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/run_command.hpp"

namespace {

constexpr std::size_t BufferSize = 128;
constexpr std::size_t HeaderLength = 44;
constexpr std::size_t BlockLength = 1020;
constexpr std::uint32_t FinalHandOver = 130561;  // the 44 bytes that end a run to a file

// Sound off, the fastest core and no peripherals: nothing but DOS.
constexpr const char* DosBoxConfig = R"([dosbox]
memsize=16
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=false
ems=false
umb=false
)";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// DOS lines end in CR LF.
std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Batch lines that write the exit code of the command before them to
// `file` as "exit N". `if errorlevel N` holds for N and above, so the test
// goes down from 255; each label only writes its file when it is reached.
std::vector<std::string> SaveErrorLevel(const std::string& file) {
  std::vector<std::string> lines;
  for (int level = 255; level >= 1; --level)
    lines.push_back("if errorlevel " + std::to_string(level) + " goto E" + std::to_string(level));
  lines.push_back("echo exit 0> " + file);
  lines.push_back("goto SAVED");
  for (int level = 255; level >= 1; --level) {
    lines.push_back(":E" + std::to_string(level));
    lines.push_back("echo exit " + std::to_string(level) + "> " + file);
    lines.push_back("goto SAVED");
  }
  lines.push_back(":SAVED");
  return lines;
}

// Runs RUN.BAT, made of `lines`, in DOSBox with the scratch folder as C:
// and the programs copied into it. `wrap` is put before the command, for a
// case that runs DOSBox in a namespace of its own; `mounts` are DOSBox
// commands before the batch. Gives DOSBox's exit status.
int RunDosBox(const std::vector<std::string>& lines, const std::string& wrap = "",
              const std::string& mounts = "") {
  const std::string& dir = ScratchDir();
  WriteText(dir + "/dosbox.conf", DosBoxConfig);
  WriteText(dir + "/RUN.BAT", DosLines(lines));
  const std::string build = TONEGEN_DOS_BUILD;
  const CommandResult run = RunShell(
      "cp '" + build + "/TONEGEN.COM' '" + build + "/TESTDRV.COM' . && " + wrap +
      " env HOME=\"$PWD\" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 240 '" TONEGEN_DOSBOX
      "' -conf dosbox.conf -c \"mount c $PWD\" " +
      mounts + " -c c: -c \"call RUN.BAT\" -c exit > dosbox.log 2>&1; echo $?");
  return run.Out.empty() ? -1 : std::atoi(run.Out.c_str());
}

std::string Sha256Of(const std::string& path) {
  return RunShell("sha256sum '" + path + "'").Out.substr(0, 64);
}

// Keeps what a case measured in the test's record (--gtest_output), as the
// fault suite does, so that a table of the cases can be made from a run.
void Measured(const std::string& name, int status, const std::string& report, std::size_t written) {
  std::string shown = report;
  const std::size_t end = shown.rfind("\r\n");
  if (end != std::string::npos) shown.replace(end, 2, "\\r\\n");
  ::testing::Test::RecordProperty(name + ".exit_status", status);
  ::testing::Test::RecordProperty(name + ".report_line", shown);
  ::testing::Test::RecordProperty(name + ".bytes_written", std::to_string(written));
}

class UnderDosBox : public ::testing::Test {
 protected:
  // A missing tool is a skip that names it, or a failure where the tools
  // are required.
  void SetUp() override {
    std::string missing = TONEGEN_DOS_CANNOT_BUILD;
    if (missing.empty() && std::string(TONEGEN_DOSBOX).empty())
      missing = "DOSBox is not installed (Debian's dosbox)";
    if (missing.empty()) return;
    if (ToolsRequired()) FAIL() << missing << ", which is required";
    GTEST_SKIP() << missing;
  }
};

}  // namespace

// The byte-exact file, and ERRORLEVEL 0.
TEST_F(UnderDosBox, CompleteRunToAFile) {
  std::vector<std::string> lines = {"TONEGEN > RUN.WAV"};
  for (const std::string& line : SaveErrorLevel("STATUS.TXT")) lines.push_back(line);
  ASSERT_EQ(RunDosBox(lines), 0);
  EXPECT_EQ(ReadFile(ScratchDir() + "/STATUS.TXT"), "exit 0\r\n");
  EXPECT_EQ(ReadFile(ScratchDir() + "/RUN.WAV").size(), FileLength);
  EXPECT_EQ(Sha256Of(ScratchDir() + "/RUN.WAV"), FileSha256);
}

// NUL is a character device: one write per byte, and every one is taken.
TEST_F(UnderDosBox, CompleteRunToNul) {
  std::vector<std::string> lines = {"TONEGEN > NUL"};
  for (const std::string& line : SaveErrorLevel("STATUS.TXT")) lines.push_back(line);
  ASSERT_EQ(RunDosBox(lines), 0);
  EXPECT_EQ(ReadFile(ScratchDir() + "/STATUS.TXT"), "exit 0\r\n");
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
    if (RunShell("mkdir -p small && " + probe).Out == "yes\n") {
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
  EXPECT_EQ(ReadFile(ScratchDir() + "/STATUS.TXT"), "exit 101\r\n");
  const std::string written = ReadFile(ScratchDir() + "/full.wav");
  EXPECT_GT(written.size(), 1000000u);
  EXPECT_LE(written.size(), 1u << 20);
  EXPECT_TRUE(IsPrefixOfCompleteRun(written, written.size()));
}

namespace {

// One run of TONEGEN.COM under the driver: "TESTDRV NAME KIND AT VALUE".
struct DriverCase {
  const char* Name;  // a DOS name, for the case's files
  const char* Kind;  // the fault letter, after D for a character device, Q for a failed query
  std::uint32_t At;  // the hand-over (write to handle 1) that meets the fault
  std::uint16_t Value;
  int Status;  // the exit code the case must end with
};

bool OnADevice(const DriverCase& c) { return c.Kind[0] == 'D'; }
char Fault(const DriverCase& c) { return c.Kind[std::string(c.Kind).size() - 1]; }

// The number, from 1, of the last byte of hand-over `at`: on a file 128
// bytes a hand-over, the last one 44; on a character device one.
std::size_t LastByteOf(const DriverCase& c) {
  return OnADevice(c) ? c.At : std::min<std::size_t>(BufferSize * c.At, FileLength);
}

// Where the report says the run failed: the byte that made the hand-over,
// 0000:NNNN for a header byte, otherwise block:step, in hexadecimal.
std::string LocationOf(std::size_t byte) {
  char text[24];
  if (byte <= HeaderLength) {
    std::snprintf(text, sizeof text, "0000:%04zX", byte);
  } else {
    const std::size_t data = byte - HeaderLength - 1;
    std::snprintf(text, sizeof text, "%04zX:%04zX", data / BlockLength + 1, data % BlockLength + 1);
  }
  return text;
}

// The bytes of the complete run that reach the file: those before the
// fault's hand-over, those of a short write that it took, all of it when a
// break comes (DOS resumes the write), or the whole file.
std::size_t WrittenBy(const DriverCase& c) {
  const std::size_t before = OnADevice(c) ? c.At - 1 : BufferSize * (c.At - 1);
  switch (Fault(c)) {
    case 'S':
      return before + c.Value;
    case 'B':
      return LastByteOf(c);
    case 'N':
      return FileLength;
    case 'M':
      return c.Status == 0 ? FileLength : 0;
    default:
      return before;
  }
}

// Runs the cases in one DOSBox session and checks each: the exit code, the
// report on standard error, the exact prefix, and what the driver saw: the
// fault made at its hand-over, AH=4Ch called with both vectors already put
// back, and the system's own handling never called.
void RunCases(const std::vector<DriverCase>& cases) {
  ASSERT_EQ(CompleteRun().size(), FileLength);
  std::vector<std::string> lines;
  for (const DriverCase& c : cases) {
    lines.push_back(std::string("TESTDRV ") + c.Name + " " + c.Kind + " " + std::to_string(c.At) +
                    " " + std::to_string(c.Value));
  }
  ASSERT_EQ(RunDosBox(lines), 0);
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Kind + " " + std::to_string(c.At) + " " +
                 std::to_string(c.Value));
    const std::string base = ScratchDir() + "/" + c.Name;
    std::map<std::string, std::string> seen = ReadProbeLog(base + ".LOG");
    const std::string out = ReadFile(base + ".WAV");
    const std::string err = ReadFile(base + ".ERR");
    Measured(c.Name, seen.count("exit") != 0 ? std::stoi(seen["exit"]) : -1, err, out.size());

    const bool faultless = Fault(c) == 'N' || Fault(c) == 'M';
    const bool reports = Fault(c) != 'B' && !faultless;
    EXPECT_EQ(seen["exit"], std::to_string(c.Status));
    EXPECT_EQ(seen["how"], "0") << "not ended by AH=4Ch";
    EXPECT_EQ(err, reports ? ReportLine(c.Status, LocationOf(LastByteOf(c))) : "");
    EXPECT_TRUE(IsPrefixOfCompleteRun(out, WrittenBy(c)));
    const std::uint32_t handOvers = faultless ? (WrittenBy(c) == 0 ? 0 : FinalHandOver) : c.At;
    EXPECT_EQ(seen["handovers"], std::to_string(handOvers));
    EXPECT_EQ(seen["made"], faultless ? "0" : "1");
    EXPECT_EQ(seen["exitcall"], "1");
    EXPECT_EQ(seen["break_back"], "1") << "INT 23h not put back before AH=4Ch";
    EXPECT_EQ(seen["device_error_back"], "1") << "INT 24h not put back before AH=4Ch";
    EXPECT_EQ(seen["system_break"], "0");
    EXPECT_EQ(seen["system_device_error"], "0");
    if (Fault(c) == 'E') {
      EXPECT_EQ(seen["answer"], "3") << "the device error not answered Fail";
    }
    if (Fault(c) == 'M') {
      EXPECT_EQ(seen["memory"], std::to_string(c.Value)) << "not the memory the case leaves";
    }
    if (Fault(c) == 'B' || Fault(c) == 'X') {
      EXPECT_EQ(seen["far"], "0") << "the break handler returned with RETF";
    }
  }
}

}  // namespace

// Faults early in the run: the DOS error codes of a refused write as the
// program maps them, a short write, device errors through the program's
// INT 24h handler, breaks through its INT 23h handler, and the same on a
// character device, where every byte is a hand-over of its own.
TEST_F(UnderDosBox, EarlyFaults) {
  RunCases({
      // On a file; hand-over N fails at byte 128N, data byte 128N - 44.
      {"C01", "R", 1, 5, 5},       // access denied
      {"C02", "R", 2, 6, 6},       // invalid handle
      {"C03", "QR", 3, 5, 5},      // a failed query counts as a file
      {"C04", "R", 4, 19, 150},    // write protect, as a DOS error
      {"C05", "R", 5, 21, 152},    // drive not ready
      {"C06", "R", 6, 29, 160},    // write fault
      {"C07", "R", 7, 31, 162},    // general failure, the last device error
      {"C08", "R", 8, 18, 18},     // just below them: no more files
      {"C09", "R", 9, 32, 32},     // just above: sharing violation
      {"C10", "R", 10, 39, 101},   // insufficient disk space: the full disk
      {"C11", "R", 11, 101, 28},   // would read as a short write
      {"C12", "R", 12, 150, 28},   // would read as a device error
      {"C13", "R", 13, 255, 28},   // would read as a break
      {"C14", "R", 14, 256, 28},   // too large for an exit code
      {"C15", "R", 15, 0, 28},     // refused with no code
      {"C16", "R", 16, 254, 254},  // the largest that stands for itself
      {"C17", "S", 3, 100, 101},
      {"C18", "S", 1, 0, 101},
      {"C19", "E", 1, 0, 150},   // write protect
      {"C20", "E", 4, 2, 152},   // drive not ready
      {"C21", "E", 2, 10, 160},  // write fault
      {"C22", "E", 3, 12, 162},  // general failure
      {"C23", "E", 5, 31, 181},  // the largest code there is room for
      {"C24", "E", 6, 32, 28},   // past it
      {"C25", "B", 1, 0, 255},
      {"C26", "B", 5, 0, 255},
      // A break while the report is written: it must not reach the
      // system's handler, which would end the program with a code of its own.
      {"C27", "X", 2, 5, 5},
      // On a character device; hand-over N is byte N.
      {"D01", "DR", 1, 5, 5},
      {"D02", "DR", 44, 29, 160},  // the header's last byte
      {"D03", "DR", 45, 6, 6},     // the first data byte
      {"D04", "DR", 1065, 5, 5},   // block 2's first byte
      {"D05", "DE", 20, 9, 159},   // out of paper, in the header
      {"D06", "DE", 100, 2, 152},  // not ready, in the data
      {"D07", "DB", 1, 0, 255},
      {"D08", "DB", 30, 0, 255},
      // Too little memory for the segment: DOS error 8 before anything.
      {"M01", "M", 0, 0x0800, 8},
      {"M02", "M", 0, 0x0FFE, 8},
  });
}

// Runs to the end of the file, each in a session of its own so that they
// run side by side: the last full hand-over, the 44 bytes that end the run,
// a break during those, and runs without a fault, whose vectors must be
// back too.
TEST_F(UnderDosBox, LastFullHandOverRefused) { RunCases({{"L01", "R", FinalHandOver - 1, 5, 5}}); }
TEST_F(UnderDosBox, FinalHandOverRefused) { RunCases({{"L02", "R", FinalHandOver, 6, 6}}); }
TEST_F(UnderDosBox, BreakDuringTheFinalHandOver) {
  RunCases({{"L03", "B", FinalHandOver, 0, 255}});
}
TEST_F(UnderDosBox, CompleteRunUnderTheDriver) { RunCases({{"L04", "N", 0, 0, 0}}); }
// The segment's 65,520 bytes up to the top of the stack are enough.
TEST_F(UnderDosBox, CompleteRunInTheLeastMemory) { RunCases({{"L05", "M", 0, 0x0FFF, 0}}); }

// Exits with 77, which the tests' runner takes for a skip, when every test
// that was run skipped: here, that is when a tool is missing.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  const bool allSkipped =
      tests.test_to_run_count() > 0 && tests.skipped_test_count() == tests.test_to_run_count();
  return failed == 0 && allSkipped ? 77 : failed;
}
