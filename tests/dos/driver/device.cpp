// SPDX-License-Identifier: MIT
#include "tests/dos/driver/device.hpp"

#include "tests/dos/driver/dos_calls.hpp"

// The bytes are read from the program's segment and go out in pieces of
// at most 128; AX gives the bytes taken, or DOS's error code.
DrvAction WriteCooked(DrvDevice& device) {
  const std::uint16_t count = Low16(DrvCall.Ecx);
  const std::uint16_t from = Low16(DrvCall.Edx);
  std::uint16_t taken = 0;
  char out[128];
  std::uint16_t pending = 0;
  bool refused = false;
  auto flush = [&] {
    if (pending == 0 || refused) return;
    const std::uint32_t result = DrvCallDos(0x4000, 1, pending, Offset(out));
    refused = (result & 0x10000u) != 0;
    if (refused) SetLow16(DrvCall.Eax, Low16(result));
    pending = 0;
  };
  for (; taken < count && !refused; ++taken) {
    const std::uint16_t word = ReadFarWord(DrvCall.Ds, static_cast<std::uint16_t>(from + taken));
    const auto byte = static_cast<std::uint8_t>(word & 0xFFu);
    if (byte == 0x1A) break;
    if (pending + 8u > sizeof out) flush();
    if (byte == 0x09) {
      do {
        out[pending++] = ' ';
        ++device.Column;
      } while (device.Column % 8 != 0);
      continue;
    }
    out[pending++] = static_cast<char>(byte);
    if (byte == '\r') {
      device.Column = 0;
    } else if (byte == '\b') {
      if (device.Column > 0) --device.Column;
    } else if (byte >= 0x20) {
      ++device.Column;
    }
  }
  flush();
  if (refused) return DrvAnswerCarry;
  SetLow16(DrvCall.Eax, taken);
  return DrvAnswerNoCarry;
}

// DOS wants the high byte of the information 0 in a 4401h call.
DrvAction AnswerIoctl(DrvDevice& device, std::uint16_t ax) {
  if (ax == 0x4400) {
    SetLow16(DrvCall.Edx, device.Information);
    return DrvAnswerNoCarry;
  }
  const std::uint16_t dx = Low16(DrvCall.Edx);
  if (device.RefusesMode || (dx >> 8) != 0) {
    SetLow16(DrvCall.Eax, device.RefusesMode ? 1 : 13);  // invalid function, invalid data
    return DrvAnswerCarry;
  }
  device.Information = static_cast<std::uint16_t>((device.Information & 0xFF00u) | dx);
  ++device.ModeSets;
  return DrvAnswerNoCarry;
}
