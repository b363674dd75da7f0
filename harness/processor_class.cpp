// SPDX-License-Identifier: MIT
// The older processors of the program's check, emulated on a 386.
#include "harness/processor_class.hpp"

#include <array>
#include <cstdio>

bool ProcessorNamed(const std::string& name, Processor& named) {
  if (name == "8086") {
    named = Processor::I8086;
  } else if (name == "286") {
    named = Processor::I286;
  } else if (name == "386") {
    named = Processor::I386;
  } else if (name == "v86") {
    named = Processor::V86;
  } else {
    return false;
  }
  return true;
}

namespace {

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
}  // namespace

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
