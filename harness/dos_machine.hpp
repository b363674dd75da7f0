// SPDX-License-Identifier: MIT
// The emulated machine that runs a .COM program: a 386 in real mode on the
// Unicorn engine, one segment for the program after its program segment
// prefix, and the few INT 21h calls that TONEGEN.COM makes, served here
// rather than by a DOS (the head of dos_emulator.cpp lists them).
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

constexpr std::uint16_t ProgramSegment = 0x1000;
constexpr std::uint32_t SegmentBase = std::uint32_t{ProgramSegment} << 4;
constexpr std::uint16_t MemoryTop = 0xA000;  // the segment just past the program's memory
constexpr std::size_t MemorySize = 1024 * 1024;

// The processors whose FLAGS the program's start tells apart.
enum class Processor { I8086, I286, I386, V86 };

struct Machine {
  uc_engine* Engine = nullptr;
  Processor Class = Processor::I386;
  std::uint64_t Checked = 0;      // the address past the program's check of the processor
  std::uint8_t Pending = 0;       // PUSHF or POPF, when the last instruction was one
  std::uint32_t FlagsBefore = 0;  // EFLAGS before that POPF
  std::uint64_t Previous = ~std::uint64_t{0};  // the address of the last instruction hooked
  std::vector<std::uint64_t> Counts = std::vector<std::uint64_t>(0x10000);
  std::uint64_t Outside = 0;  // instructions outside the program's segment
  bool Device = false;        // handle 1 is a character device
  std::uint16_t DeviceInformation = 0x0080;
  std::uint16_t StartFlags = 0x0202;
  std::string FlagsAtCheck;                      // FLAGS at CHECKED, in hexadecimal, once reached
  std::map<std::uint16_t, std::uint64_t> Calls;  // DOS calls by AH, or by AX for 44h
  std::ofstream* Output = nullptr;
  std::uint64_t Written = 0;
  int ExitCode = -1;
  std::string Fault;
};

std::uint16_t Read16(uc_engine* uc, int reg);

// Ends the run, keeping the first fault that stopped it.
void Stop(Machine& m, const std::string& fault);

// Runs `image` as a .COM program; false if the engine failed. With
// m.Checked 0 it counts every instruction; otherwise it watches the
// processor's check as m.Class would run it (processor_class.cpp).
bool Run(Machine& m, const std::vector<char>& image);

// The instructions counted, inside the program's segment and outside it.
std::uint64_t Total(const Machine& m);
