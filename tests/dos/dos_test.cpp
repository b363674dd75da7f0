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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/complete_run.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"

namespace {

// The host's build of the program, whose complete run the cases' prefixes
// are checked against, as the run cache finds it.
[[maybe_unused]] const bool Named = [] {
  setenv("TONEGEN", TONEGEN_BINARY, 1);
  return true;
}();

// The hand-over of the 44 bytes that end a run to a file.
constexpr auto FinalHandOver = static_cast<std::uint32_t>(HandOverCount);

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

// Keeps what a case measured in the test's record (--gtest_output), as the
// fault suite does, so that a table of the cases can be made from a run.
void Measured(const std::string& name, int status, const std::string& report, std::size_t written,
              const std::string& driverLog) {
  std::string shown = report;
  const std::size_t end = shown.rfind("\r\n");
  if (end != std::string::npos) shown.replace(end, 2, "\\r\\n");
  ::testing::Test::RecordProperty(name + ".exit_status", status);
  ::testing::Test::RecordProperty(name + ".report_line", shown);
  ::testing::Test::RecordProperty(name + ".bytes_written", std::to_string(written));
  ::testing::Test::RecordProperty(name + ".driver_log", driverLog);
}

struct DriverCase;

class UnderDosBox : public ::testing::Test {
 protected:
  // A missing tool is a skip that names it, or a failure where the tools
  // are required. Every test starts in an empty folder of its own, so that
  // nothing another test left there can stand for what this one makes.
  void SetUp() override {
    std::string missing = TONEGEN_DOS_CANNOT_BUILD;
    if (missing.empty() && std::string(TONEGEN_DOSBOX).empty())
      missing = "DOSBox is not installed (Debian's dosbox)";
    SKIP_OR_FAIL(missing);
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    Dir = ScratchDir() + "/" + test.name();
    std::filesystem::remove_all(Dir);
    ASSERT_TRUE(std::filesystem::create_directory(Dir)) << Dir;
  }

  // Runs RUN.BAT, made of `lines`, in DOSBox with the test's folder as C:
  // and the programs copied into it. `wrap` is put before the command, for
  // a case that runs DOSBox in a namespace of its own; `mounts` are DOSBox
  // commands before the batch. Gives DOSBox's exit status.
  int RunDosBox(const std::vector<std::string>& lines, const std::string& wrap = "",
                const std::string& mounts = "") const {
    WriteText(Dir + "/dosbox.conf", DosBoxConfig);
    WriteText(Dir + "/RUN.BAT", DosLines(lines));
    const std::string build = TONEGEN_DOS_BUILD;
    const CommandResult run = RunShell(
        "cd '" + Dir + "' && cp '" + build + "/TONEGEN.COM' '" + build + "/TESTDRV.COM' . && " +
        wrap +
        " env HOME=\"$PWD\" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 240 '" TONEGEN_DOSBOX
        "' -conf dosbox.conf -c \"mount c $PWD\" " +
        mounts + " -c c: -c \"call RUN.BAT\" -c exit > dosbox.log 2>&1; echo $?");
    return run.Out.empty() ? -1 : std::atoi(run.Out.c_str());
  }

  void RunCases(const std::vector<DriverCase>& cases) const;

  std::string Dir;
};

}  // namespace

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

namespace {

// What the driver's IOCTL query of standard output gives the program.
enum class Output {
  File,         // as DOS answers: a file
  Device,       // a character device, where every byte is a hand-over of its own
  FailedQuery,  // the query fails, so the program must take it for a file
};

// The fault put into hand-over At (a write to handle 1), as the driver's
// letter for it (see tests/dos/driver/driver.cpp).
enum class Fault : char {
  None = 'N',  // the run as it is
  // Refused, carry set, with DOS error code Value.
  Refused = 'R',
  // DOS takes only Value bytes.
  Short = 'S',
  // The program's INT 24h handler meets device-error code Value; the write
  // then fails with 83 when it answers Fail.
  DeviceError = 'E',
  // As DeviceError, but DOS then returns the write as made, carry clear:
  // with Count bytes taken, or with every byte.
  DeviceErrorShort = 'P',
  DeviceErrorFull = 'F',
  // The program's INT 23h handler is called during the write.
  Break = 'B',
  // As Refused, then a break during the report's write.
  RefusedThenBreakInReport = 'X',
  // No fault, but only Value paragraphs of memory are left for the program.
  Memory = 'M',
};

// What more a case does, as the driver's letters before the fault's.
enum Also : unsigned {
  Nothing = 0,
  DiHighZero = 1,  // DI's high byte is 0 for the device error, not 0A5h: DOS leaves it undefined
  BreaksOnTheWayOut = 2,  // from hand-over At on, a break at every DOS call but AH=4Ch
};

// One run of TONEGEN.COM under the driver.
struct DriverCase {
  const char* Name;  // a DOS name, for the case's files
  Output To;
  Fault Kind;
  std::uint32_t At;  // the hand-over that meets the fault
  std::uint16_t Value;
  int Status;               // the exit code the case must end with
  std::uint16_t Count = 0;  // what DOS takes after a device error (DeviceErrorShort)
  unsigned More = Nothing;  // Also's flags
};

bool OnADevice(const DriverCase& c) { return c.To == Output::Device; }

// The driver's command line for the case: "TESTDRV NAME KIND AT VALUE COUNT".
std::string CommandOf(const DriverCase& c) {
  std::string kind;
  if (c.To == Output::Device) kind += 'D';
  if (c.To == Output::FailedQuery) kind += 'Q';
  if ((c.More & DiHighZero) != 0) kind += 'Z';
  if ((c.More & BreaksOnTheWayOut) != 0) kind += 'W';
  kind += static_cast<char>(c.Kind);
  return std::string("TESTDRV ") + c.Name + " " + kind + " " + std::to_string(c.At) + " " +
         std::to_string(c.Value) + " " + std::to_string(c.Count);
}

// The number, from 1, of the last byte of hand-over `at`: on a file 128
// bytes a hand-over, the last one 44; on a character device one.
std::size_t LastByteOf(const DriverCase& c) {
  return OnADevice(c) ? c.At : std::min<std::size_t>(HandOverLength * c.At, FileLength);
}

// The bytes of the complete run that reach the file: those before the
// fault's hand-over, and those of it that DOS took (a short write, a
// write that DOS made after a device error, or all of it when a break
// comes, since DOS resumes the write), or the whole file.
std::size_t WrittenBy(const DriverCase& c) {
  const std::size_t before = OnADevice(c) ? c.At - 1 : HandOverLength * (c.At - 1);
  switch (c.Kind) {
    case Fault::Short:
      return before + c.Value;
    case Fault::DeviceErrorShort:
      return std::min<std::size_t>(before + c.Count, LastByteOf(c));
    case Fault::DeviceErrorFull:
    case Fault::Break:
      return LastByteOf(c);
    case Fault::None:
      return FileLength;
    case Fault::Memory:
      return c.Status == 0 ? FileLength : 0;
    default:
      return before;
  }
}

bool MeetsADeviceError(const DriverCase& c) {
  return c.Kind == Fault::DeviceError || c.Kind == Fault::DeviceErrorShort ||
         c.Kind == Fault::DeviceErrorFull;
}

}  // namespace

// Runs the cases in one DOSBox session and checks each: the exit code, the
// report on standard error, the exact prefix, and what the driver saw: the
// fault made at its hand-over, AH=4Ch called with both vectors already put
// back, and the system's own handling never called.
void UnderDosBox::RunCases(const std::vector<DriverCase>& cases) const {
  ASSERT_EQ(CompleteRun().size(), FileLength);
  std::vector<std::string> lines;
  for (const DriverCase& c : cases) lines.push_back(CommandOf(c));
  ASSERT_EQ(RunDosBox(lines), 0);
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(CommandOf(c));
    const std::string base = Dir + "/" + c.Name;
    std::map<std::string, std::string> seen = ReadProbeLog(base + ".LOG");
    const std::string out = ReadFile(base + ".WAV");
    const std::string err = ReadFile(base + ".ERR");
    Measured(c.Name, seen.count("exit") != 0 ? std::stoi(seen["exit"]) : -1, err, out.size(),
             ReadFile(base + ".LOG"));

    const bool faultless = c.Kind == Fault::None || c.Kind == Fault::Memory;
    const bool reports = c.Kind != Fault::Break && !faultless;
    EXPECT_EQ(seen["exit"], std::to_string(c.Status));
    EXPECT_EQ(seen["how"], "0") << "not ended by AH=4Ch";
    EXPECT_EQ(err, reports ? ReportLine(c.Status, ByteLocation(LastByteOf(c))) : "");
    EXPECT_TRUE(IsPrefixOfCompleteRun(out, WrittenBy(c)));
    const std::uint32_t handOvers = faultless ? (WrittenBy(c) == 0 ? 0 : FinalHandOver) : c.At;
    EXPECT_EQ(seen["handovers"], std::to_string(handOvers));
    EXPECT_EQ(seen["made"], faultless ? "0" : "1");
    EXPECT_EQ(seen["exitcall"], "1");
    EXPECT_EQ(seen["break_back"], "1") << "INT 23h not put back before AH=4Ch";
    EXPECT_EQ(seen["device_error_back"], "1") << "INT 24h not put back before AH=4Ch";
    EXPECT_EQ(seen["system_break"], "0");
    EXPECT_EQ(seen["system_device_error"], "0");
    if (MeetsADeviceError(c)) {
      EXPECT_EQ(seen["answer"], "3") << "the device error not answered Fail";
    }
    if (c.Kind == Fault::Memory) {
      EXPECT_EQ(seen["memory"], std::to_string(c.Value)) << "not the memory the case leaves";
    }
    if (c.Kind == Fault::Break || c.Kind == Fault::RefusedThenBreakInReport ||
        (c.More & BreaksOnTheWayOut) != 0) {
      EXPECT_EQ(seen["far"], "0") << "the break handler returned with RETF";
    }
    // The way out has at least the two calls that put the system's vectors
    // back, and a report is one more.
    if ((c.More & BreaksOnTheWayOut) != 0) {
      const int least = reports ? 3 : 2;
      EXPECT_GE(std::stoi(seen["way_out_breaks"]), least)
          << "fewer DOS calls on the way out met a break than it makes";
    }
  }
}

using enum Output;
using enum Fault;

// Faults early in the run: the DOS error codes of a refused write as the
// program maps them, a short write, device errors through the program's
// INT 24h handler, breaks through its INT 23h handler, and the same on a
// character device, where every byte is a hand-over of its own.
TEST_F(UnderDosBox, EarlyFaults) {
  RunCases({
      // On a file; hand-over N fails at byte 128N, data byte 128N - 44.
      {"C01", File, Refused, 1, 5, 5},         // access denied
      {"C02", File, Refused, 2, 6, 6},         // invalid handle
      {"C03", FailedQuery, Refused, 3, 5, 5},  // a failed query counts as a file
      {"C04", File, Refused, 4, 19, 150},      // write protect, as a DOS error
      {"C05", File, Refused, 5, 21, 152},      // drive not ready
      {"C06", File, Refused, 6, 29, 160},      // write fault
      {"C07", File, Refused, 7, 31, 162},      // general failure, the last device error
      {"C08", File, Refused, 8, 18, 18},       // just below them: no more files
      {"C09", File, Refused, 9, 32, 32},       // just above: sharing violation
      {"C10", File, Refused, 10, 39, 101},     // insufficient disk space: the full disk
      {"C11", File, Refused, 11, 101, 28},     // would read as a short write
      {"C12", File, Refused, 12, 150, 28},     // would read as a device error
      {"C13", File, Refused, 13, 255, 28},     // would read as a break
      {"C14", File, Refused, 14, 256, 28},     // too large for an exit code
      {"C15", File, Refused, 15, 0, 28},       // refused with no code
      {"C16", File, Refused, 16, 254, 254},    // the largest that stands for itself
      {"C17", File, Short, 3, 100, 101},
      {"C18", File, Short, 1, 0, 101},
      {"C19", File, DeviceError, 1, 0, 150},   // write protect
      {"C20", File, DeviceError, 4, 2, 152},   // drive not ready
      {"C21", File, DeviceError, 2, 10, 160},  // write fault
      {"C22", File, DeviceError, 3, 12, 162},  // general failure
      {"C23", File, DeviceError, 5, 31, 181},  // the largest code there is room for
      {"C24", File, DeviceError, 6, 32, 28},   // past it
      {"C25", File, Break, 1, 0, 255},
      {"C26", File, Break, 5, 0, 255},
      // A break while the report is written: it must not reach the
      // system's handler, which would end the program with a code of its own.
      {"C27", File, RefusedThenBreakInReport, 2, 5, 5},
      // On a character device; hand-over N is byte N.
      {"D01", Device, Refused, 1, 5, 5},
      {"D02", Device, Refused, 44, 29, 160},      // the header's last byte
      {"D03", Device, Refused, 45, 6, 6},         // the first data byte
      {"D04", Device, Refused, 1065, 5, 5},       // block 2's first byte
      {"D05", Device, DeviceError, 20, 9, 159},   // out of paper, in the header
      {"D06", Device, DeviceError, 100, 2, 152},  // not ready, in the data
      {"D07", Device, Break, 1, 0, 255},
      {"D08", Device, Break, 30, 0, 255},
      // Too little memory for the program's segment and the two of the
      // walk's tables, 192 KiB: DOS error 8 before anything.
      {"M01", File, Memory, 0, 0x0800, 8},
      {"M02", File, Memory, 0, 0x0FFE, 8},
      {"M03", File, Memory, 0, 0x1000, 8},  // the program's segment alone
      {"M04", File, Memory, 0, 0x2FFF, 8},  // one paragraph short
  });
}

// A real kernel calls the device-error handler while it writes out a
// buffer, and may then return the write as made: in part, or in full when
// the bytes that failed were an earlier write's. The handler's call
// decides the outcome, whatever the code: write protection is code 0, and
// DI's high byte, which is not part of the code, may be 0 too.
TEST_F(UnderDosBox, DeviceErrorsAsARealKernelReturnsThem) {
  RunCases({
      {"G01", File, DeviceErrorShort, 3, 0, 150, 64, DiHighZero},  // a write-protected floppy
      {"G02", File, DeviceErrorShort, 7, 8, 158, 0},               // sector not found
      {"G03", File, DeviceErrorFull, 2, 0, 150, 0, DiHighZero},
      {"G04", File, DeviceErrorFull, 5, 8, 158},
      {"G05", File, DeviceError, 4, 0, 150, 0, DiHighZero},  // failed, with 83
      {"G06", FailedQuery, DeviceErrorShort, 9, 2, 152, 127},
      // On a character device a short write counts as done, unless a
      // device error came with it.
      {"G07", Device, DeviceErrorShort, 10, 9, 159, 0},  // out of paper, in the header
      {"G08", Device, DeviceErrorShort, 50, 0, 150, 0, DiHighZero},
      {"G09", Device, DeviceErrorFull, 44, 2, 152},                 // the header's last byte
      {"G10", Device, DeviceErrorFull, 45, 0, 150, 0, DiHighZero},  // the first data byte
      {"G11", Device, DeviceError, 100, 0, 150, 0, DiHighZero},
  });
}

// Once the run has decided how it ends, a break at any DOS call of the way
// out (putting the vectors back, the report's write) must neither reach the
// system's handler, which would end the program with a code of its own, nor
// change the exit code or the report.
TEST_F(UnderDosBox, BreaksOnTheWayOut) {
  RunCases({
      {"W01", File, Refused, 2, 5, 5, 0, BreaksOnTheWayOut},
      {"W02", File, DeviceError, 3, 0, 150, 0, DiHighZero | BreaksOnTheWayOut},
      {"W03", File, DeviceErrorShort, 4, 8, 158, 0, BreaksOnTheWayOut},
      {"W04", File, Short, 5, 10, 101, 0, BreaksOnTheWayOut},
      {"W05", File, Break, 6, 0, 255, 0, BreaksOnTheWayOut},
      {"W06", Device, Refused, 45, 6, 6, 0, BreaksOnTheWayOut},
      {"W07", Device, DeviceErrorFull, 30, 2, 152, 0, BreaksOnTheWayOut},
      {"W08", Device, Break, 30, 0, 255, 0, BreaksOnTheWayOut},
  });
}

// Runs to the end of the file, each in a session of its own so that they
// run side by side: the last full hand-over, the 44 bytes that end the run,
// a break during those, and runs without a fault, whose vectors must be
// back too.
TEST_F(UnderDosBox, LastFullHandOverRefused) {
  RunCases({{"L01", File, Refused, FinalHandOver - 1, 5, 5}});
}
TEST_F(UnderDosBox, FinalHandOverRefused) {
  RunCases({{"L02", File, Refused, FinalHandOver, 6, 6}});
}
TEST_F(UnderDosBox, BreakDuringTheFinalHandOver) {
  RunCases({{"L03", File, Break, FinalHandOver, 0, 255}});
}
TEST_F(UnderDosBox, CompleteRunUnderTheDriver) { RunCases({{"L04", File, None, 0, 0, 0}}); }
// The program's segment and the two of the walk's tables, 3000h
// paragraphs, are enough.
TEST_F(UnderDosBox, CompleteRunInTheLeastMemory) {
  RunCases({{"L05", File, Memory, 0, 0x3000, 0}});
}
// The way out of a complete run, with a break at each of its DOS calls
// after the last hand-over.
TEST_F(UnderDosBox, BreaksOnTheWayOutOfACompleteRun) {
  RunCases({{"L06", File, None, FinalHandOver, 0, 0, 0, BreaksOnTheWayOut}});
}
