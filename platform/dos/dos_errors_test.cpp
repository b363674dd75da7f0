// SPDX-License-Identifier: MIT
#include "platform/dos/dos_errors.hpp"

#include <gtest/gtest.h>

TEST(DosErrorNumber, FromTheCodeOfARefusedWrite) {
  struct Case {
    std::uint16_t Code;
    int Number;
  };
  const Case cases[] = {
      {5, 5},                             // access denied
      {6, 6},                             // invalid handle
      {39, 101},                          // insufficient disk space: the full disk
      {19, 150},                          // write protect, device-error code 0 as a DOS error
      {21, 152},                          // drive not ready
      {28, 159},                          // printer out of paper, never 28 itself
      {29, 160},                          // write fault
      {31, 162},                          // general failure, the last
      {18, 18},                           // just below the device errors
      {32, 32},                           // just above
      {83, 83},                           // fail on INT 24h, without a device error seen
      {112, 112},                         // not a DOS code
      {1, 1},     {254, 254},   {0, 28},  // refused with no code
      {101, 28},                          // would read as a short write
      {150, 28},  {181, 28},              // would read as a device error
      {255, 28},                          // would read as a break
      {256, 28},  {0xFFFF, 28},           // too large for an exit status
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorNumber(c.Code, NoDeviceError), c.Number) << "code " << c.Code;
  }
}

// After a device error the write fails with whatever code DOS gives (83
// after the handler's Fail); the device-error code decides.
TEST(DosErrorNumber, AfterADeviceError) {
  struct Case {
    int DeviceError;
    int Number;
  };
  const Case cases[] = {
      {0, 150},   // write protect
      {2, 152},   // drive not ready
      {9, 159},   // printer out of paper
      {10, 160},  // write fault
      {12, 162},  // general failure
      {31, 181},  // the last code there is room for
      {32, 162},  // past the room there is: a general failure
      {0xB0, 162}, {255, 162},
  };
  for (const Case& c : cases) {
    for (const std::uint16_t code : {std::uint16_t{83}, std::uint16_t{5}, std::uint16_t{39}}) {
      EXPECT_EQ(DosErrorNumber(code, c.DeviceError), c.Number)
          << "device error " << c.DeviceError << ", code " << code;
    }
  }
}
