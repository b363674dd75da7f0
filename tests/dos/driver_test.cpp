// SPDX-License-Identifier: MIT
// The failure paths of TONEGEN.COM, through TESTDRV.COM, the DOS side of
// these tests, which runs the program as a DOS kernel does and puts one
// fault into its DOS calls (tests/dos/README.md says which, and the head of
// tests/dos/driver/driver.cpp for its letters). Each test is one DOSBox
// session that runs its cases one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/complete_run.hpp"
#include "tests/dos/dos_facts.hpp"
#include "tests/dos/dosbox.hpp"
#include "tests/outcome.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"

namespace {

// The host's build of the program, whose complete run the cases' prefixes
// are checked against, as the run cache finds it.
[[maybe_unused]] const bool Named = [] {
  setenv("TONEGEN", TONEGEN_BINARY, 1);
  return true;
}();

// The hand-over of the 44 bytes that end a run to a file.
constexpr auto FinalHandOver = static_cast<std::uint32_t>(HandOverCount);

}  // namespace

namespace {

// What the driver's IOCTL query of standard output gives the program.
enum class Output {
  File,  // as DOS answers: a file
  // A character device other than the console, in cooked mode, where every
  // byte is a hand-over of its own; the program must put it in raw mode.
  Device,
  Console,      // the console, whose mode the program must leave alone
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
  // The program's INT 23h handler is called during the write, as DOS with
  // BREAK=ON calls it.
  Break = 'B',
  // A Ctrl-C typed during the write with BREAK=OFF: DOS delivers it only in
  // a console function, AH=0Bh among them, or a cooked write.
  BreakWithBreakOff = 'K',
  // As Refused, then a break during the report's write.
  RefusedThenBreakInReport = 'X',
  // No fault, but only Value paragraphs of memory are left for the program.
  Memory = 'M',
  // A Ctrl-C typed with BREAK=ON just before the program's call At among
  // those with AX Value and BX Count (Value 0: among all its calls). DOS
  // looks for it as that call begins.
  BreakAtCall = 'A',
};

// What more a case does, as the driver's letters before the fault's.
enum Also : unsigned {
  Nothing = 0,
  DiHighZero = 1,  // DI's high byte is 0 for the device error, not 0A5h: DOS leaves it undefined
  // From hand-over At on, a break at every DOS call, and at the look for
  // one that DOS with BREAK=ON makes as AH=4Ch begins.
  BreaksOnTheWayOut = 2,
  RefusesMode = 4,  // the device refuses a change of its mode
  // Standard input is a file, NAME.IN, that starts with a Ctrl-C, a Ctrl-S
  // and a Ctrl-P, which MS-DOS's console functions would take from it.
  InputRedirected = 8,
  InputClosed = 16,   // the program starts with no handle 0
  InputFromNul = 32,  // standard input is NUL, a character device that is not the console
  HandlesTaken = 64,  // every handle of the program is taken as it starts
};

// What NAME.IN holds where standard input is redirected.
const std::string RedirectedInput = "\x03\x13\x10 input that is not the program's\r\n";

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
  // The paragraphs the driver leaves the program when the fault is not
  // Memory (which leaves Value); 0: all the free memory but the guard.
  std::uint16_t Memory = 0;
  // The device information word that the device starts with; 0: 0080h,
  // or 80D3h for the console.
  std::uint16_t Information = 0;
};

// The paragraphs the driver leaves the program.
std::uint16_t MemoryOf(const DriverCase& c) { return c.Kind == Fault::Memory ? c.Value : c.Memory; }

bool OnADevice(const DriverCase& c) { return c.To == Output::Device || c.To == Output::Console; }

// Whether what reaches the device goes through DOS's cooked mode.
bool Cooked(const DriverCase& c) {
  return c.To == Output::Console || (c.To == Output::Device && (c.More & RefusesMode) != 0);
}

// What DOS's cooked mode makes of `bytes` handed to a device one byte a
// write, as the driver models a kernel: 09h becomes spaces to the next
// column of eight, and 1Ah ends its write before it goes out.
std::string CookedBytes(const std::string& bytes) {
  std::string out;
  unsigned column = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1A) continue;
    if (byte == 0x09) {
      do {
        out += ' ';
      } while (++column % 8 != 0);
      continue;
    }
    out += c;
    if (byte == '\r') {
      column = 0;
    } else if (byte == '\b') {
      if (column > 0) --column;
    } else if (byte >= 0x20) {
      ++column;
    }
  }
  return out;
}

// The device information word, as the driver's device starts with it.
int DeviceInformation(const DriverCase& c) {
  if (c.Information != 0) return c.Information;
  return c.To == Output::Console ? 0x80D3 : 0x0080;
}

// The driver's command line for the case: "TESTDRV NAME KIND AT VALUE COUNT
// MEMORY".
std::string CommandOf(const DriverCase& c) {
  std::string kind;
  if (c.To == Output::Device) kind += 'D';
  if (c.To == Output::Console) kind += 'C';
  if (c.To == Output::FailedQuery) kind += 'Q';
  if ((c.More & RefusesMode) != 0) kind += 'U';
  if ((c.More & DiHighZero) != 0) kind += 'Z';
  if ((c.More & BreaksOnTheWayOut) != 0) kind += 'W';
  if ((c.More & InputRedirected) != 0) kind += 'I';
  if ((c.More & InputClosed) != 0) kind += 'O';
  if ((c.More & InputFromNul) != 0) kind += 'J';
  if ((c.More & HandlesTaken) != 0) kind += 'H';
  kind += static_cast<char>(c.Kind);
  return std::string("TESTDRV ") + c.Name + " " + kind + " " + std::to_string(c.At) + " " +
         std::to_string(c.Value) + " " + std::to_string(c.Count) + " " + std::to_string(c.Memory) +
         " " + std::to_string(c.Information);
}

// The number, from 1, of the last byte of hand-over `at`: on a file 128
// bytes a hand-over, the last one 44; on a character device one.
std::size_t LastByteOf(const DriverCase& c) {
  return OnADevice(c) ? c.At : std::min<std::size_t>(HandOverLength * c.At, FileLength);
}

// The bytes of `handOvers` whole hand-overs.
std::size_t BytesOf(const DriverCase& c, std::size_t handOvers) {
  return OnADevice(c) ? handOvers : std::min<std::size_t>(HandOverLength * handOvers, FileLength);
}

// The bytes of the complete run that reach the file: those before the
// fault's hand-over, and those of it that DOS took (a short write, a
// write that DOS made after a device error, or all of it when a break
// comes, since DOS resumes the write), or the whole file. A break with
// BREAK=OFF ends the run after `handOvers` whole hand-overs.
std::size_t WrittenBy(const DriverCase& c, std::size_t handOvers) {
  const std::size_t before = OnADevice(c) ? c.At - 1 : HandOverLength * (c.At - 1);
  switch (c.Kind) {
    case Fault::BreakWithBreakOff:
    case Fault::BreakAtCall:
      return BytesOf(c, handOvers);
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

class UnderTheDriver : public UnderDosBox {
 protected:
  void RunCases(const std::vector<DriverCase>& cases) const;
};

// Runs the cases in one DOSBox session and checks each: the exit code, the
// line on the console, the exact prefix, and what the driver saw: the
// fault made at its hand-over, AH=4Ch called, both vectors back after the
// program, the system's own handling never called, the guard after the
// program's memory and DOS's chain of arenas untouched, and on a device,
// raw mode from the first write to the end, then the device's own mode back.
void UnderTheDriver::RunCases(const std::vector<DriverCase>& cases) const {
  ASSERT_EQ(CompleteRun().size(), FileLength);
  std::vector<std::string> lines;
  for (const DriverCase& c : cases) {
    lines.push_back(CommandOf(c));
    if ((c.More & InputRedirected) != 0) WriteFile(Dir + "/" + c.Name + ".IN", RedirectedInput);
  }
  ASSERT_EQ(RunDosBox(lines), 0);
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(CommandOf(c));
    const std::string base = Dir + "/" + c.Name;
    std::map<std::string, std::string> seen = ReadProbeLog(base + ".LOG");
    const std::string out = ReadFile(base + ".WAV");
    const std::string err = ReadFile(base + ".ERR");
    RecordRun(std::string(c.Name) + ".", seen.count("exit") != 0 ? std::stoi(seen["exit"]) : -1,
              err, out.size());
    ::testing::Test::RecordProperty(std::string(c.Name) + ".driver_log", ReadFile(base + ".LOG"));

    const bool faultless = c.Kind == Fault::None || c.Kind == Fault::Memory;
    const bool breaks = c.Kind == Fault::Break || c.Kind == Fault::BreakWithBreakOff ||
                        c.Kind == Fault::BreakAtCall;
    const bool reports = !breaks && !faultless;
    const std::size_t handOversMade =
        seen.count("handovers") != 0 ? std::stoul(seen["handovers"]) : std::size_t{0};
    const bool raw = OnADevice(c) && !Cooked(c);
    EXPECT_EQ(seen["exit"], std::to_string(c.Status));
    EXPECT_EQ(seen["how"], "0") << "not ended by AH=4Ch";
    std::string line;
    if (reports) line = ReportLine(c.Status, ByteLocation(LastByteOf(c)));
    if (c.Kind == Fault::Memory && c.Status == NoMemoryExit) line = NoMemoryLine;
    EXPECT_EQ(err, line);
    if (Cooked(c)) {
      EXPECT_EQ(out, CookedBytes(CompleteRun().substr(0, WrittenBy(c, handOversMade))))
          << "not what cooked mode makes of the stream";
    } else {
      EXPECT_TRUE(IsPrefixOfCompleteRun(out, WrittenBy(c, handOversMade)));
    }
    if (c.Kind == Fault::BreakAtCall) {
      // Every case's call comes before the first write.
      EXPECT_EQ(seen["handovers"], "0") << "a write after a break before the first";
      if (c.Value != 0) {
        EXPECT_EQ(seen["break_call"], std::to_string(c.Value >> 8)) << "not the case's call";
      }
    } else if (c.Kind == Fault::BreakWithBreakOff && !Cooked(c)) {
      // A raw write or a file's never meets the break: DOS delivers it in
      // the program's own check, at the latest after 127 more hand-overs,
      // since one comes for each 128.
      EXPECT_GE(handOversMade, c.At);
      EXPECT_LE(handOversMade, c.At + 127) << "more than 128 hand-overs without a check";
      if (c.At == 0) {
        EXPECT_EQ(handOversMade, 0u) << "a write after a break typed before the start";
      }
      EXPECT_EQ(seen["break_call"], "11") << "not delivered by AH=0Bh";
      EXPECT_EQ(seen["break_handovers"], seen["handovers"]) << "a write after the break";
    } else {
      // A cooked write meets it in the write itself, as DOS looks there.
      const std::uint32_t handOvers = faultless ? (WrittenBy(c, 0) == 0 ? 0 : FinalHandOver) : c.At;
      EXPECT_EQ(seen["handovers"], std::to_string(handOvers));
      if (c.Kind == Fault::BreakWithBreakOff) {
        EXPECT_EQ(seen["break_call"], "64");
      }
    }
    EXPECT_EQ(seen["break_waiting"], "0") << "a break never delivered";
    EXPECT_EQ(seen["input_reads"], "0") << "the program read its standard input";
    if ((c.More & InputRedirected) != 0) {
      EXPECT_EQ(seen["input_taken"], "0") << "DOS took bytes of the redirected input";
      EXPECT_EQ(seen["input_at"], "0") << "the redirected input moved";
    }
    // The console on handle 0 whatever the program was given there, so
    // that every kernel's check looks at the keyboard and at nothing else.
    EXPECT_EQ(seen["input_console"], "1")
        << "handle 0 not the console at the first write or the end";
    if ((c.More & HandlesTaken) != 0) {
      EXPECT_EQ(seen["handles_free"], "0") << "the program started with a free handle";
    }
    EXPECT_EQ(seen.count("full"), 0u) << "the driver's log line outgrew its buffer";
    EXPECT_EQ(seen["made"], faultless ? "0" : "1");
    EXPECT_EQ(seen["exitcall"], "1");
    EXPECT_EQ(seen["break_back"], "1") << "INT 23h not the system's after the program";
    EXPECT_EQ(seen["device_error_back"], "1") << "INT 24h not the system's after the program";
    EXPECT_EQ(seen["system_break"], "0");
    EXPECT_EQ(seen["system_device_error"], "0");
    EXPECT_EQ(seen["guard_set"], "1") << "the driver could not put the guard after the program";
    EXPECT_EQ(seen["guard_intact"], "1")
        << "the program wrote past its memory, into the guard or its header";
    EXPECT_EQ(seen["arenas_intact"], "1") << "DOS's chain of arenas changed in the run";
    if (OnADevice(c)) {
      if (handOversMade > 0) {
        EXPECT_EQ(seen["raw_first"], raw ? "1" : "0") << "the mode at the first write";
      }
      EXPECT_EQ(seen["mode_sets"], raw ? "2" : "0") << "raw mode set, and the device's own back";
      EXPECT_EQ(seen["mode_end"], std::to_string(DeviceInformation(c))) << "the mode at the end";
    }
    if (MeetsADeviceError(c)) {
      EXPECT_EQ(seen["answer"], "3") << "the device error not answered Fail";
    }
    if (MemoryOf(c) != 0) {
      EXPECT_EQ(seen["memory"], std::to_string(MemoryOf(c))) << "not the memory the case leaves";
    }
    if (breaks || c.Kind == Fault::RefusedThenBreakInReport || (c.More & BreaksOnTheWayOut) != 0) {
      EXPECT_EQ(seen["far"], "0") << "the break handler returned with RETF";
    }
    // The way out has at least AH=4Ch, a report is one call more, and the
    // device's mode given back another.
    if ((c.More & BreaksOnTheWayOut) != 0) {
      const int least = 1 + (reports ? 1 : 0) + (raw ? 1 : 0);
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
TEST_F(UnderTheDriver, EarlyFaults) {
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
      {"C19", File, DeviceError, 1, 0, 150},     // write protect
      {"C20", File, DeviceError, 4, 2, 152},     // drive not ready
      {"C21", File, DeviceError, 2, 10, 160},    // write fault
      {"C22", File, DeviceError, 3, 12, 162},    // general failure
      {"C23", File, DeviceError, 5, 31, 181},    // the largest code there is room for
      {"C24", File, DeviceError, 6, 32, 162},    // past it: a general failure
      {"C28", File, DeviceError, 7, 0xB0, 162},  // as FreeDOS gives a missing serial port
      {"C25", File, Break, 1, 0, 255},
      {"C26", File, Break, 5, 0, 255},
      // A break while the report is written: it must not reach the
      // system's handler, which would end the program with a code of its own.
      {"C27", File, RefusedThenBreakInReport, 2, 5, 5},
      // On a character device; hand-over N is byte N. The bytes 09h and 1Ah
      // come at bytes 54 and 71, which cooked mode would change.
      {"D01", Device, Refused, 1, 5, 5},
      {"D02", Device, Refused, 44, 29, 160},      // the header's last byte
      {"D03", Device, Refused, 45, 6, 6},         // the first data byte
      {"D04", Device, Refused, 1065, 5, 5},       // block 2's first byte
      {"D05", Device, DeviceError, 20, 9, 159},   // out of paper, in the header
      {"D06", Device, DeviceError, 100, 2, 152},  // not ready, in the data
      {"D07", Device, Break, 1, 0, 255},
      {"D08", Device, Break, 30, 0, 255},
      {"D09", Device, Refused, 200, 5, 5, 0, RefusesMode},  // the device keeps cooked mode
      {"D10", Console, Refused, 200, 5, 5},                 // the console keeps its mode
      {"D11", Console, Break, 150, 0, 255},
      // Too little memory for the program's segment and the walk's two
      // tables: a line on the console and DOS error 8 before anything,
      // also with the program's own 64 KiB segment and no more.
      {"M01", File, Memory, 0, NeededParagraphs / 2, NoMemoryExit},
      {"M02", File, Memory, 0, NeededParagraphs - 1, NoMemoryExit},
      {"M03", File, Memory, 0, 0x1000, NoMemoryExit},
  });
}

// A real kernel calls the device-error handler while it writes out a
// buffer, and may then return the write as made: in part, or in full when
// the bytes that failed were an earlier write's. The handler's call
// decides the outcome, whatever the code: write protection is code 0, and
// DI's high byte, which is not part of the code, may be 0 too.
TEST_F(UnderTheDriver, DeviceErrorsAsARealKernelReturnsThem) {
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
// out (the report's write, the device's mode given back, the look for one
// as AH=4Ch begins) must neither reach the system's handler, which would
// end the program with 0, nor change the exit code or the report.
TEST_F(UnderTheDriver, BreaksOnTheWayOut) {
  RunCases({
      {"W01", File, Refused, 2, 5, 5, 0, BreaksOnTheWayOut},
      {"W02", File, DeviceError, 3, 0, 150, 0, DiHighZero | BreaksOnTheWayOut},
      {"W03", File, DeviceErrorShort, 4, 8, 158, 0, BreaksOnTheWayOut},
      {"W04", File, Short, 5, 10, 101, 0, BreaksOnTheWayOut},
      {"W05", File, Break, 6, 0, 255, 0, BreaksOnTheWayOut},
      {"W06", Device, Refused, 45, 6, 6, 0, BreaksOnTheWayOut},
      {"W07", Device, DeviceErrorFull, 30, 2, 152, 0, BreaksOnTheWayOut},
      {"W08", Device, Break, 30, 0, 255, 0, BreaksOnTheWayOut},
      {"W09", File, DeviceError, 2, 40, 162, 0, BreaksOnTheWayOut},
  });
}

// With BREAK=OFF, MS-DOS's default, DOS delivers a Ctrl-C only in its
// console functions and in cooked device I/O. A run to a device in raw
// mode, or to a file, must ask DOS itself (AH=0Bh) at least once every 128
// bytes handed over, so within 128 hand-overs. It then ends with 255,
// after whole hand-overs, with the device's own mode back. The break
// comes at hand-overs of each phase of a count of 128. With standard input
// a file, the check must read nothing of it, although it starts with the
// Ctrl-C, Ctrl-S and Ctrl-P that MS-DOS's console functions take. The
// console and a device that stays cooked meet the break in their own
// write. A break typed before the start ends the run before its first
// write. A program started with handle 0 closed opens the console there.
// BREAK=ON, which delivers it during the write itself, is the Break
// fault, here with input redirected, and in EarlyFaults.
TEST_F(UnderTheDriver, BreaksWithBreakOff) {
  RunCases({
      {"K01", Device, BreakWithBreakOff, 1, 0, 255},
      {"K02", Device, BreakWithBreakOff, 128, 0, 255},
      {"K03", Device, BreakWithBreakOff, 129, 0, 255},
      {"K04", Device, BreakWithBreakOff, 1000, 0, 255, 0, InputRedirected},
      {"K05", Device, BreakWithBreakOff, 300, 0, 255, 0, Nothing, 0, 0xC080},
      {"K06", Console, BreakWithBreakOff, 150, 0, 255},
      {"K07", Console, BreakWithBreakOff, 77, 0, 255, 0, InputRedirected},
      {"K08", Device, BreakWithBreakOff, 100, 0, 255, 0, RefusesMode},
      {"K09", File, BreakWithBreakOff, 3, 0, 255},
      {"K10", File, BreakWithBreakOff, 500, 0, 255, 0, InputRedirected},
      {"K11", FailedQuery, BreakWithBreakOff, 256, 0, 255},
      {"K12", Device, Break, 77, 0, 255, 0, InputRedirected},
      {"K13", Device, BreakWithBreakOff, 500, 0, 255, 0, InputClosed},
      {"K14", File, BreakWithBreakOff, 40, 0, 255, 0, InputClosed},
      {"K15", Device, BreakWithBreakOff, 0, 0, 255},
      {"K16", File, BreakWithBreakOff, 0, 0, 255, 0, InputRedirected},
  });
}

// Everything before the first write runs under the program's own
// handlers. With BREAK=ON, DOS looks for a Ctrl-C as each call begins, and
// one that reached the system's handler would end the run with 0 and an
// empty file: at the program's first call, at the query of handle 0 that
// makes the console its input, and once raw mode is set on a device. The
// console lands on handle 0 also where standard input is NUL, a device
// that is not the console, and where the program starts with every handle
// taken and its input redirected.
TEST_F(UnderTheDriver, HandlersBeforeTheFirstDosCall) {
  RunCases({
      {"A01", File, BreakAtCall, 1, 0, 255},
      {"A02", File, BreakAtCall, 1, 0x4400, 255, 0},    // handle 0's device word
      {"A03", Device, BreakAtCall, 1, 0x4401, 255, 1},  // raw mode set on handle 1
      {"A04", Device, BreakWithBreakOff, 300, 0, 255, 0, InputFromNul},
      {"A05", File, BreakWithBreakOff, 40, 0, 255, 0, InputRedirected | HandlesTaken},
  });
}

// Device words as real drivers give them. A console whose word has only
// the output bit (02h) keeps its mode. A device whose word has bits in
// its high byte is put in raw mode all the same, by a word whose high
// byte is 0, as DOS wants it, and gets its whole word back.
TEST_F(UnderTheDriver, DeviceWordsOfRealDrivers) {
  RunCases({
      {"V01", Console, Refused, 200, 5, 5, 0, Nothing, 0, 0x80D2},
      {"V02", Device, Refused, 300, 5, 5, 0, Nothing, 0, 0xC080},
      {"V03", Device, Break, 90, 0, 255, 0, Nothing, 0, 0x80C0},
  });
}

// Runs to the end of the file, each in a session of its own so that they
// run side by side: the last full hand-over, the 44 bytes that end the run,
// a break during those, and runs without a fault, whose vectors must be
// back too. Those that end near the end of the run are left only the
// memory the program needs, as the guard after it shows that the walk's
// tables stay in it.
TEST_F(UnderTheDriver, LastFullHandOverRefused) {
  RunCases({{"L01", File, Refused, FinalHandOver - 1, 5, 5, 0, Nothing, NeededParagraphs}});
}
TEST_F(UnderTheDriver, FinalHandOverRefused) {
  RunCases({{"L02", File, Refused, FinalHandOver, 6, 6, 0, Nothing, NeededParagraphs}});
}
TEST_F(UnderTheDriver, BreakDuringTheFinalHandOver) {
  RunCases({{"L03", File, Break, FinalHandOver, 0, 255, 0, Nothing, NeededParagraphs}});
}
// All the free memory but the guard.
TEST_F(UnderTheDriver, CompleteRunUnderTheDriver) { RunCases({{"L04", File, None, 0, 0, 0}}); }
// Exactly the memory it needs is enough, and the program keeps to it.
TEST_F(UnderTheDriver, CompleteRunInTheLeastMemory) {
  RunCases({{"L05", File, Memory, 0, NeededParagraphs, 0}});
}
// The way out of a complete run, with a break at each of its DOS calls
// after the last hand-over.
TEST_F(UnderTheDriver, BreaksOnTheWayOutOfACompleteRun) {
  RunCases({{"L06", File, None, FinalHandOver, 0, 0, 0, BreaksOnTheWayOut, NeededParagraphs}});
}
