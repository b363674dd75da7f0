// SPDX-License-Identifier: MIT
// TONEGEN.COM's start on every processor DOS runs on, without the
// hardware: the real program in the emulator of harness/dos_emulator.cpp
// with each class's FLAGS, and its start as an 8086 decodes it (objdump -m i8086).
// The check ends at DosStartChecked, the first instruction past it, which
// the linked program's symbols give.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dos_facts.hpp"
#include "tests/need_tools.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"

namespace {

class DosStart : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_OR_FAIL(std::string(TONEGEN_DOS_CANNOT_BUILD));
    NEED_TOOLS("nm", "objdump");
    const CommandResult symbols = RunShell("nm '" TONEGEN_DOS_BUILD "/tonegen.elf'");
    ASSERT_EQ(symbols.Status, 0) << symbols.Err;
    std::istringstream lines(symbols.Out);
    for (std::string address, kind, name; lines >> address >> kind >> name;) {
      if (name == "_start") Start = address;
      if (name == "DosStartChecked") Checked = address;
    }
    ASSERT_EQ(Start, "00000100") << "the start is not the program's first byte";
    ASSERT_FALSE(Checked.empty()) << "no DosStartChecked in tonegen.elf";
  }

  std::string Start;
  std::string Checked;  // hexadecimal, as nm gives it
};

// The emulator's run of TONEGEN.COM as `processor`: what it printed (the
// exit code, the bytes on standard output, how it stopped), what went to
// the console, and the output.
struct EmulatedRun {
  CommandResult Printed;
  std::string Output;
};

// The program starts with `flags` (hexadecimal), as DOS left them.
EmulatedRun RunAs(const std::string& processor, const std::string& checked,
                  const std::string& flags = "0202") {
  const std::string out = ScratchDir() + "/as-" + processor + ".wav";
  EmulatedRun run;
  run.Printed =
      RunShell("timeout -s KILL 60 '" TONEGEN_DOS_EMULATOR "' --processor " + processor + " " +
               checked + " '" TONEGEN_DOS_BUILD "/TONEGEN.COM' '" + out + "' " + flags);
  run.Output = ReadFile(out);
  std::remove(out.c_str());
  return run;
}

// Why the emulator's tests cannot run, or nothing.
std::string EmulatorMissing() {
  return std::string(TONEGEN_DOS_EMULATOR).empty() ? "the emulator is not built (libunicorn-dev)"
                                                   : "";
}

}  // namespace

// An 8086, 8088 or 80186 (the top four bits of FLAGS always 1) and a 286
// in real mode (always 0): one line on the console, the code no other
// outcome gives, nothing on standard output, and no instruction past the
// check nor one the processor does not have.
TEST_F(DosStart, OlderProcessorsAreRefusedInOneLine) {
  SKIP_OR_FAIL(EmulatorMissing());
  for (const char* processor : {"8086", "286"}) {
    SCOPED_TRACE(processor);
    const EmulatedRun run = RunAs(processor, Checked);
    EXPECT_EQ(run.Printed.Status, 0) << run.Printed.Err;
    EXPECT_EQ(run.Printed.Out,
              "exit " + std::to_string(OlderProcessorExit) + "\nwritten 0\nstopped by its end\n");
    EXPECT_EQ(run.Printed.Err, OlderProcessorLine);
    EXPECT_TRUE(run.Output.empty());
  }
}

// A 386 in real mode, and in virtual-8086 mode, where POPF leaves IOPL as
// it was: the complete run, byte for byte.
TEST_F(DosStart, A386RunsAsEver) {
  SKIP_OR_FAIL(EmulatorMissing());
  for (const char* processor : {"386", "v86"}) {
    SCOPED_TRACE(processor);
    const EmulatedRun run = RunAs(processor, Checked);
    const std::string& out = run.Printed.Out;
    EXPECT_EQ(out.substr(out.find('\n') + 1),
              "exit 0\nwritten " + std::to_string(FileLength) + "\nstopped by its end\n");
    EXPECT_EQ(run.Printed.Err, "");
    EXPECT_EQ(Sha256Of(run.Output), FileSha256);
  }
}

// The check changes FLAGS to try the processor. At its end, DOS's FLAGS
// must be back: the trap, interrupt and direction flags, IOPL and NT, as
// the program started with them. A check that left what it popped last
// would run the whole program with IOPL 3 and NT 1. The arithmetic flags
// are the memory check's. In virtual-8086 mode POPF keeps IOPL, so DOS's
// IOPL 3 there stays whatever is popped.
TEST_F(DosStart, FlagsAfterTheCheckAreDos) {
  SKIP_OR_FAIL(EmulatorMissing());
  struct Case {
    const char* Processor;
    const char* Flags;
  };
  for (const Case c : {Case{"386", "0202"}, Case{"386", "0602"}, Case{"386", "3202"},
                       Case{"v86", "3202"}, Case{"v86", "0202"}}) {
    SCOPED_TRACE(std::string(c.Processor) + " from FLAGS " + c.Flags);
    const EmulatedRun run = RunAs(c.Processor, Checked, c.Flags);
    const std::string line = "flags at the check ";
    ASSERT_EQ(run.Printed.Out.substr(0, line.size()), line) << run.Printed.Out;
    const unsigned at =
        static_cast<unsigned>(std::stoul(run.Printed.Out.substr(line.size(), 4), nullptr, 16));
    const unsigned dos = static_cast<unsigned>(std::stoul(c.Flags, nullptr, 16));
    const unsigned system = 0xF700;  // TF, IF, DF, IOPL, NT and bit 15
    EXPECT_EQ(at & system, dos & system) << "FLAGS at the check " << std::hex << at;
  }
}

// The two exit codes of the start's refusals, as the linked program's
// symbols give them, are the manual's, and its table of exit codes has a
// row for each.
TEST_F(DosStart, RefusalsEndWithTheManualsCodes) {
  const CommandResult symbols = RunShell("nm '" TONEGEN_DOS_BUILD "/tonegen.elf'");
  ASSERT_EQ(symbols.Status, 0) << symbols.Err;
  std::map<std::string, std::string> value;
  std::istringstream lines(symbols.Out);
  for (std::string address, kind, name; lines >> address >> kind >> name;) value[name] = address;
  ASSERT_EQ(value.count("DosNoMemoryStatus"), 1u);
  ASSERT_EQ(value.count("DosOlderProcessorStatus"), 1u);
  EXPECT_EQ(std::stoul(value["DosNoMemoryStatus"], nullptr, 16), unsigned{NoMemoryExit});
  EXPECT_EQ(std::stoul(value["DosOlderProcessorStatus"], nullptr, 16),
            unsigned{OlderProcessorExit});
  std::map<std::string, std::string> rows;
  std::istringstream manual(ReadFile(TONEGEN_DOS_MANUAL));
  for (std::string row; std::getline(manual, row);) {
    std::istringstream words(row);
    std::string code;
    std::string rest;
    if (words >> code && std::getline(words, rest) && row.rfind("  " + code + " ", 0) == 0)
      rows[code] = rest;
  }
  EXPECT_NE(rows[std::to_string(NoMemoryExit)].find("memory"), std::string::npos);
  EXPECT_NE(rows[std::to_string(OlderProcessorExit)].find("processor"), std::string::npos);
}

// From the first byte to the verdict, the start decodes as 8086 code: no
// opcode or prefix that the 80186, 286 or 386 added, no byte that decodes
// as nothing, and the instructions end exactly at the verdict. The first
// instruction is the check's.
TEST_F(DosStart, DecodesAs8086CodeUpToTheVerdict) {
  const CommandResult listing = RunShell(
      "objdump -D -b binary -m i8086 --adjust-vma=0x100 --start-address=0x100 --stop-address=0x" +
      Checked + " '" TONEGEN_DOS_BUILD "/TONEGEN.COM'");
  ASSERT_EQ(listing.Status, 0) << listing.Err;
  // First bytes after the prefixes an 8086 has (segments, LOCK, REP).
  const std::set<int> later = {0x0F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                               0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0xC0, 0xC1, 0xC8, 0xC9};
  const std::set<int> prefixes = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3};
  std::istringstream lines(listing.Out);
  unsigned next = 0x100;
  std::string first;
  int instructions = 0;
  for (std::string line; std::getline(lines, line);) {
    // "     100:\t9c                   \tpushf"
    const std::size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const unsigned address = static_cast<unsigned>(std::stoul(line.substr(0, colon), nullptr, 16));
    const std::size_t tab = line.find('\t', colon + 2);
    std::istringstream hex(line.substr(colon + 2, tab - colon - 2));
    const std::string text = tab == std::string::npos ? "" : line.substr(tab + 1);
    SCOPED_TRACE(line);
    EXPECT_EQ(address, next) << "the decoding lost its way";
    std::vector<int> bytes;
    for (std::string byte; hex >> byte;) bytes.push_back(std::stoi(byte, nullptr, 16));
    ASSERT_FALSE(bytes.empty());
    next = address + static_cast<unsigned>(bytes.size());
    std::size_t at = 0;
    while (at + 1 < bytes.size() && prefixes.count(bytes[at]) != 0) ++at;
    EXPECT_EQ(later.count(bytes[at]), 0u) << "not an 8086 instruction";
    EXPECT_EQ(text.find("(bad)"), std::string::npos);
    if (first.empty()) first = text;
    ++instructions;
  }
  EXPECT_EQ(next, std::stoul(Checked, nullptr, 16)) << "the last instruction runs past the verdict";
  EXPECT_GT(instructions, 20);
  EXPECT_EQ(first.substr(0, 5), "pushf");
}
