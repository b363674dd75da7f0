// SPDX-License-Identifier: MIT
// Runs a .COM program for MS-DOS in an emulated 386 in real mode, on the
// Unicorn engine. bench/dos-instructions counts TONEGEN.COM's instructions
// with it, and the DOS tests (tests/dos/processor_test.cpp) run its start
// on older processors. The program is loaded at offset 100h of one
// segment, after a program segment prefix. The prefix gives it the
// conventional memory up to A000h. Its INT 21h calls are served here, not
// by a DOS:
// - writes (40h) to handles 1 and 2;
// - the IOCTL query (4400h). Handle 0 is the console. Handle 1 is a file,
//   or with --device a character device in cooked mode, whose mode 4401h
//   sets;
// - the input status (0Bh), with no key waiting;
// - interrupt vectors (25h, 35h) and the end (4Ch).
// So a count is the program's own work, from its first instruction to its
// INT 21h that ends it. The INT instructions are included, and none of a
// DOS's work inside the calls.
//
//   tonegen_dos_emulator [--device] PROGRAM.COM OUTPUT [PROFILE]
//
// Counts the instructions, a rep-prefixed string instruction once per
// iteration, as a processor executes it. Writes what the program wrote to
// handle 1 to OUTPUT. Handle 2 goes to standard error. Prints the
// instruction count, the exit code, the bytes written and the DOS calls,
// by function. With PROFILE it writes "offset count" lines, one per
// instruction address executed, for bench/dos-instructions to sum per
// function.
//
//   tonegen_dos_emulator --check
//
// Runs small programs of known counts instead: plain instructions, and rep
// string instructions of 8, 16 and 32 bits, with a zero count and not.
//
//   tonegen_dos_emulator --processor CLASS CHECKED PROGRAM.COM OUTPUT [FLAGS]
//
// Runs the program, uncounted, on a processor whose FLAGS behave as a
// class's. It is for the program's own check of the processor, which ends
// at offset CHECKED (hexadecimal). CLASS is one of
//   8086  an 8086, 8088 or 80186: PUSHF gives the top four bits as 1
//   286   a 286 in real mode: PUSHF gives them as 0
//   386   a 386 or later in real mode, as the engine is
//   v86   a 386 in virtual-8086 mode: POPF leaves IOPL as it was
// The program starts with FLAGS (hexadecimal, 0202h when not given). On
// the 8086 and the 286 an instruction that the class does not have, or
// one at CHECKED or past it, stops the run. Prints the exit code, the
// bytes written to handle 1 and how the run stopped. Where the run reaches
// CHECKED, it prints FLAGS there first. Handle 2 goes to standard error.
#include <unicorn/unicorn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t ProgramSegment = 0x1000;
constexpr std::uint32_t SegmentBase = std::uint32_t{ProgramSegment} << 4;
constexpr std::uint16_t MemoryTop = 0xA000;  // the segment just past the program's memory
constexpr std::size_t MemorySize = 1024 * 1024;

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

std::uint16_t Read16(uc_engine* uc, int reg) {
  std::uint32_t value = 0;
  uc_reg_read(uc, reg, &value);
  return static_cast<std::uint16_t>(value);
}

void Write16(uc_engine* uc, int reg, std::uint16_t value) {
  std::uint32_t wide = value;
  uc_reg_write(uc, reg, &wide);
}

void SetCarry(uc_engine* uc, bool carry) {
  std::uint32_t flags = 0;
  uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
  flags = carry ? (flags | 1u) : (flags & ~1u);
  uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
}

// Whether the instruction at `address` is a rep-prefixed string
// instruction whose count register is 0.
bool RepDone(uc_engine* uc, std::uint64_t address) {
  std::array<std::uint8_t, 8> code{};
  uc_mem_read(uc, address, code.data(), code.size());
  bool rep = false;
  bool wideAddress = false;
  for (const std::uint8_t byte : code) {
    if (byte == 0xF2 || byte == 0xF3) {
      rep = true;
    } else if (byte == 0x67) {
      wideAddress = true;
    } else if (byte != 0x66 && byte != 0x26 && byte != 0x2E && byte != 0x36 && byte != 0x3E &&
               byte != 0x64 && byte != 0x65) {
      const bool string = (byte >= 0xA4 && byte <= 0xA7) || (byte >= 0xAA && byte <= 0xAF) ||
                          (byte >= 0x6C && byte <= 0x6F);
      if (!rep || !string) return false;
      std::uint32_t ecx = 0;
      uc_reg_read(uc, UC_X86_REG_ECX, &ecx);
      return (wideAddress ? ecx : (ecx & 0xFFFFu)) == 0;
    }
  }
  return false;
}

// The engine calls this before every instruction and, for a rep-prefixed
// string instruction, before every iteration and once more when the count
// has run out; that last call is no iteration and is not counted, unless
// the instruction met a count of 0 and so made none.
void OnCode(uc_engine* uc, std::uint64_t address, std::uint32_t, void* data) {
  auto& m = *static_cast<Machine*>(data);
  const bool again = address == m.Previous;
  m.Previous = address;
  if (again && RepDone(uc, address)) return;
  const std::uint64_t offset = address - SegmentBase;
  if (offset < 0x10000)
    ++m.Counts[offset];
  else
    ++m.Outside;
}

void Stop(Machine& m, const std::string& fault) {
  if (m.Fault.empty()) m.Fault = fault;
  uc_emu_stop(m.Engine);
}

void OnInterrupt(uc_engine* uc, std::uint32_t number, void* data) {
  auto& m = *static_cast<Machine*>(data);
  if (number != 0x21) {
    Stop(m, "interrupt " + std::to_string(number));
    return;
  }
  const std::uint16_t ax = Read16(uc, UC_X86_REG_AX);
  const std::uint16_t bx = Read16(uc, UC_X86_REG_BX);
  const std::uint16_t cx = Read16(uc, UC_X86_REG_CX);
  const std::uint16_t dx = Read16(uc, UC_X86_REG_DX);
  const std::uint8_t al = ax & 0xFFu;
  ++m.Calls[(ax >> 8) == 0x44 ? ax : static_cast<std::uint16_t>(ax >> 8)];
  switch (ax >> 8) {
    case 0x40: {
      const std::uint32_t at = (std::uint32_t{Read16(uc, UC_X86_REG_DS)} << 4) + dx;
      std::vector<char> bytes(cx);
      uc_mem_read(uc, at, bytes.data(), bytes.size());
      if (bx == 1) {
        m.Output->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        m.Written += cx;
      } else if (bx == 2) {
        std::cerr.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      } else {
        Stop(m, "write to handle " + std::to_string(bx));
        return;
      }
      Write16(uc, UC_X86_REG_AX, cx);
      SetCarry(uc, false);
      return;
    }
    case 0x0B:
      Write16(uc, UC_X86_REG_AX, static_cast<std::uint16_t>(ax & 0xFF00u));  // no key waiting
      return;
    case 0x44:
      if (al == 0 && bx <= 1) {
        const std::uint16_t information = bx == 0    ? 0x80D3
                                          : m.Device ? m.DeviceInformation
                                                     : 0x0002;
        Write16(uc, UC_X86_REG_DX, information);  // the console, the device, or a file on C:
        SetCarry(uc, false);
        return;
      }
      if (al == 1 && bx == 1 && m.Device && (dx >> 8) == 0) {
        m.DeviceInformation = static_cast<std::uint16_t>((m.DeviceInformation & 0xFF00u) | dx);
        SetCarry(uc, false);
        return;
      }
      break;
    case 0x25: {
      const std::array<std::uint16_t, 2> vector{dx, Read16(uc, UC_X86_REG_DS)};
      uc_mem_write(uc, std::uint64_t{al} * 4, vector.data(), 4);
      return;
    }
    case 0x35: {
      std::array<std::uint16_t, 2> vector{};
      uc_mem_read(uc, std::uint64_t{al} * 4, vector.data(), 4);
      Write16(uc, UC_X86_REG_BX, vector[0]);
      Write16(uc, UC_X86_REG_ES, vector[1]);
      return;
    }
    case 0x4C:
      m.ExitCode = al;
      uc_emu_stop(uc);
      return;
    default:
      break;
  }
  Stop(m, "INT 21h with AX=" + std::to_string(ax));
}

// The opcode of the instruction at `address`, past its prefixes, with the
// byte after it; or 0x66 (or 0x67, 0x64, 0x65) for a prefix of the 386.
std::array<std::uint8_t, 2> OpcodeAt(uc_engine* uc, std::uint64_t address) {
  std::array<std::uint8_t, 8> code{};
  uc_mem_read(uc, address, code.data(), code.size());
  std::size_t at = 0;
  while (at + 2 < code.size() &&
         (code[at] == 0x26 || code[at] == 0x2E || code[at] == 0x36 || code[at] == 0x3E ||
          code[at] == 0xF0 || code[at] == 0xF2 || code[at] == 0xF3))
    ++at;
  return {code[at], code[at + 1]};
}

// Whether the class has the instruction: the 8086 none of what the 80186,
// 286 and 386 added; the 286 none of the 386's prefixes and two-byte
// opcodes but its own protected-mode ones.
bool ClassHas(Processor p, std::array<std::uint8_t, 2> op) {
  const std::uint8_t o = op[0];
  if (o == 0x64 || o == 0x65 || o == 0x66 || o == 0x67) return false;
  if (p == Processor::I286) return o != 0x0F || op[1] <= 0x06;
  const bool added = o == 0x0F || (o >= 0x60 && o <= 0x63) || (o >= 0x68 && o <= 0x6F) ||
                     o == 0xC0 || o == 0xC1 || o == 0xC8 || o == 0xC9;
  return !added;
}

// Before each instruction of the check (of every instruction on an older
// class): the FLAGS as the class gives them after a PUSHF or POPF that has
// just run, and on an older class, the instruction checked against it.
void OnClassCode(uc_engine* uc, std::uint64_t address, std::uint32_t, void* data) {
  auto& m = *static_cast<Machine*>(data);
  if (address == m.Checked && m.FlagsAtCheck.empty()) {
    std::uint32_t flags = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", flags & 0xFFFFu);
    m.FlagsAtCheck = hex;
  }
  if (m.Pending == 0x9C && (m.Class == Processor::I8086 || m.Class == Processor::I286)) {
    std::uint32_t sp = 0;
    uc_reg_read(uc, UC_X86_REG_ESP, &sp);
    const std::uint64_t top = (std::uint64_t{Read16(uc, UC_X86_REG_SS)} << 4) + (sp & 0xFFFFu);
    std::uint16_t word = 0;
    uc_mem_read(uc, top, &word, 2);
    word = m.Class == Processor::I8086 ? (word | 0xF000u) : (word & 0x0FFFu);
    uc_mem_write(uc, top, &word, 2);
  }
  if (m.Pending == 0x9D && (m.Class == Processor::V86 || m.Class == Processor::I286)) {
    std::uint32_t flags = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    flags = m.Class == Processor::V86 ? (flags & ~0x3000u) | (m.FlagsBefore & 0x3000u)
                                      : (flags & ~0xF000u);
    uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
  }
  const std::array<std::uint8_t, 2> op = OpcodeAt(uc, address);
  m.Pending = op[0] == 0x9C || op[0] == 0x9D ? op[0] : 0;
  if (m.Pending == 0x9D) uc_reg_read(uc, UC_X86_REG_EFLAGS, &m.FlagsBefore);
  if (m.Class != Processor::I8086 && m.Class != Processor::I286) return;
  char where[16];
  std::snprintf(where, sizeof where, "%04X", static_cast<unsigned>(address - SegmentBase));
  if (address >= m.Checked) {
    Stop(m, std::string("ran past the check, at ") + where);
  } else if (!ClassHas(m.Class, op)) {
    Stop(m, std::string("an instruction the processor does not have, at ") + where);
  }
}

// Runs `image` as a .COM program; false if the engine failed.
bool Run(Machine& m, const std::vector<char>& image) {
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &m.Engine) != UC_ERR_OK) return false;
  uc_engine* uc = m.Engine;
  uc_mem_map(uc, 0, MemorySize, UC_PROT_ALL);
  // The program segment prefix: INT 20h at 0, the memory's end at 2, an
  // empty command tail at 80h.
  const std::array<std::uint8_t, 4> start{0xCD, 0x20, MemoryTop & 0xFFu, MemoryTop >> 8};
  uc_mem_write(uc, SegmentBase, start.data(), start.size());
  const std::array<std::uint8_t, 2> tail{0, 0x0D};
  uc_mem_write(uc, SegmentBase + 0x80, tail.data(), tail.size());
  uc_mem_write(uc, SegmentBase + 0x100, image.data(), image.size());
  for (const int reg : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
    Write16(uc, reg, ProgramSegment);
  Write16(uc, UC_X86_REG_SP, 0xFFFE);  // a word 0 on the stack, as DOS leaves it
  Write16(uc, UC_X86_REG_IP, 0x100);
  const std::uint32_t flags = m.StartFlags;
  uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);

  uc_hook code = 0;
  uc_hook interrupt = 0;
  if (m.Checked == 0) {
    uc_hook_add(uc, &code, UC_HOOK_CODE, reinterpret_cast<void*>(OnCode), &m, 1, 0);
  } else {
    // The older classes are watched over the whole segment. The 386's are
    // watched only up to the first instruction past the check, so that the
    // rest of their run goes at the engine's speed.
    const bool older = m.Class == Processor::I8086 || m.Class == Processor::I286;
    const std::uint64_t end = older ? SegmentBase + 0xFFFF : m.Checked;
    uc_hook_add(uc, &code, UC_HOOK_CODE, reinterpret_cast<void*>(OnClassCode), &m,
                SegmentBase + 0x100, end);
  }
  uc_hook_add(uc, &interrupt, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), &m, 1, 0);
  const uc_err error = uc_emu_start(uc, SegmentBase + 0x100, MemorySize, 0, 0);
  if (error != UC_ERR_OK) m.Fault = uc_strerror(error);
  uc_close(uc);
  return true;
}

std::uint64_t Total(const Machine& m) {
  std::uint64_t total = m.Outside;
  for (const std::uint64_t count : m.Counts) total += count;
  return total;
}

// Small programs whose counts follow from the instructions as written.
int Check() {
  struct Case {
    const char* What;
    std::vector<unsigned char> Code;
    std::uint64_t Count;
  };
  // mov ax,4C00h; int 21h: the end of every case, 2 instructions.
  const std::vector<unsigned char> end{0xB8, 0x00, 0x4C, 0xCD, 0x21};
  const Case cases[] = {
      {"the end alone", {}, 2},
      // mov cx,10; mov si,200h; mov di,300h; rep movsb
      {"rep movsb of 10", {0xB9, 10, 0, 0xBE, 0, 2, 0xBF, 0, 3, 0xF3, 0xA4}, 3 + 10 + 2},
      // mov ecx,7; rep stosd (66h prefixes)
      {"rep stosd of 7", {0x66, 0xB9, 7, 0, 0, 0, 0xBF, 0, 3, 0xF3, 0x66, 0xAB}, 2 + 7 + 2},
      // mov cx,300; rep stosw
      {"rep stosw of 300", {0xB9, 0x2C, 0x01, 0xBF, 0, 3, 0xF3, 0xAB}, 2 + 300 + 2},
      // xor cx,cx; rep movsb: no iteration, but the instruction is executed
      {"rep movsb of 0", {0x31, 0xC9, 0xF3, 0xA4}, 1 + 1 + 2},
      // mov cx,5; l: loop l: a loop of 5, the last iteration falling through
      {"loop of 5", {0xB9, 5, 0, 0xE2, 0xFE}, 1 + 5 + 2},
  };
  int failures = 0;
  for (const Case& c : cases) {
    std::vector<char> image(c.Code.begin(), c.Code.end());
    image.insert(image.end(), end.begin(), end.end());
    std::ofstream none;
    Machine m;
    m.Output = &none;
    if (!Run(m, image) || !m.Fault.empty() || m.ExitCode != 0 || Total(m) != c.Count) {
      std::cout << "wrong: " << c.What << ": " << Total(m) << " instructions, expected " << c.Count
                << (m.Fault.empty() ? "" : ", " + m.Fault) << "\n";
      ++failures;
    }
  }
  if (failures == 0) std::cout << "instruction counting checked\n";
  return failures == 0 ? 0 : 1;
}

// The image of a .COM program, or nothing when there is none at `path`.
std::vector<char> ReadImage(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> image{std::istreambuf_iterator<char>(file), {}};
  if (!file || image.empty() || image.size() > 0xFF00) {
    std::cerr << "cannot read a .COM program from " << path << "\n";
    return {};
  }
  return image;
}

// The program on an older processor's FLAGS (--processor).
int RunAs(const std::string& name, const char* checked, const char* program, const char* to,
          const char* flags) {
  Machine m;
  if (flags != nullptr) m.StartFlags = static_cast<std::uint16_t>(std::stoul(flags, nullptr, 16));
  if (name == "8086") {
    m.Class = Processor::I8086;
  } else if (name == "286") {
    m.Class = Processor::I286;
  } else if (name == "386") {
    m.Class = Processor::I386;
  } else if (name == "v86") {
    m.Class = Processor::V86;
  } else {
    std::cerr << "no such processor class: " << name << "\n";
    return 2;
  }
  m.Checked = SegmentBase + std::stoul(checked, nullptr, 16);
  const std::vector<char> image = ReadImage(program);
  if (image.empty()) return 2;
  std::ofstream output(to, std::ios::binary);
  m.Output = &output;
  if (!Run(m, image)) {
    std::cerr << "the emulator did not start\n";
    return 2;
  }
  if (!m.FlagsAtCheck.empty()) std::cout << "flags at the check " << m.FlagsAtCheck << "\n";
  std::cout << "exit " << m.ExitCode << "\nwritten " << m.Written << "\nstopped "
            << (m.Fault.empty() ? "by its end" : m.Fault) << "\n";
  return 0;
}

// "calls 4: 40h 2, 4400h 1, 4Ch 1": the DOS calls made, by function.
std::string CallsOf(const Machine& m) {
  std::uint64_t total = 0;
  std::string each;
  for (const auto& [function, count] : m.Calls) {
    total += count;
    char name[8];
    std::snprintf(name, sizeof name, function > 0xFF ? "%04Xh" : "%02Xh", function);
    each += std::string(each.empty() ? "" : ", ") + name + " " + std::to_string(count);
  }
  return std::to_string(total) + ": " + each;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return Check();
  if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "--processor") == 0)
    return RunAs(argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : nullptr);
  Machine m;
  if (argc > 1 && std::strcmp(argv[1], "--device") == 0) {
    m.Device = true;
    --argc;
    ++argv;
  }
  if (argc < 3 || argc > 4) {
    std::cerr
        << "usage: tonegen_dos_emulator [--device] PROGRAM.COM OUTPUT [PROFILE] | --check |\n"
           "       tonegen_dos_emulator --processor CLASS CHECKED PROGRAM.COM OUTPUT [FLAGS]\n";
    return 2;
  }
  const std::vector<char> image = ReadImage(argv[1]);
  if (image.empty()) return 2;
  std::ofstream output(argv[2], std::ios::binary);
  m.Output = &output;
  if (!Run(m, image)) {
    std::cerr << "the emulator did not start\n";
    return 2;
  }
  output.close();
  if (!m.Fault.empty() || m.ExitCode < 0) {
    std::cerr << "the program stopped: " << (m.Fault.empty() ? "no exit" : m.Fault) << "\n";
    return 1;
  }
  if (argc == 4) {
    std::ofstream profile(argv[3]);
    for (std::size_t offset = 0; offset < m.Counts.size(); ++offset)
      if (m.Counts[offset] != 0) profile << offset << ' ' << m.Counts[offset] << '\n';
    if (m.Outside != 0) profile << "outside " << m.Outside << '\n';
  }
  std::cout << "instructions " << Total(m) << "\nexit " << m.ExitCode << "\nwritten " << m.Written
            << "\ncalls " << CallsOf(m) << "\n";
  return 0;
}
