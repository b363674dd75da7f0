// SPDX-License-Identifier: MIT
// The machine's memory, its DOS calls and its count of instructions.
#include "harness/dos_machine.hpp"

#include <array>
#include <cstdio>
#include <iostream>

#include "harness/processor_class.hpp"

std::uint16_t Read16(uc_engine* uc, int reg) {
  std::uint32_t value = 0;
  uc_reg_read(uc, reg, &value);
  return static_cast<std::uint16_t>(value);
}

void Stop(Machine& m, const std::string& fault) {
  if (m.Fault.empty()) m.Fault = fault;
  uc_emu_stop(m.Engine);
}

namespace {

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

}  // namespace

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
