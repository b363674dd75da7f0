// SPDX-License-Identifier: MIT
// The character device that the test driver stands for, as DOS drives
// it: its device information word, which IOCTL 4400h gives and 4401h
// sets, and a write to it, which goes out cooked while raw mode (bit 5)
// is off, as a kernel makes it: every 09h becomes spaces up to the next
// column of eight, and a 1Ah ends the write, which is returned as taking
// only the bytes before it. Both act on the call in DrvCall.
#pragma once

#include <cstdint>

#include "tests/dos/driver/interpose.hpp"

struct DrvDevice {
  std::uint16_t Information = 0x0080;  // a character device, not the console, cooked
  bool RefusesMode = false;            // IOCTL 4401h is refused
  std::uint16_t ModeSets = 0;          // IOCTL 4401h calls that changed the information
  std::uint16_t Column = 0;            // where a tab goes to
};

inline bool IsRaw(const DrvDevice& device) { return (device.Information & 0x20u) != 0; }

// IOCTL 4400h or 4401h (AX) on the device.
DrvAction AnswerIoctl(DrvDevice& device, std::uint16_t ax);

// The write in DrvCall in cooked mode, made on handle 1 through DOS itself.
DrvAction WriteCooked(DrvDevice& device);
