// SPDX-License-Identifier: MIT
#include "platform/win32/win32_errors.hpp"

#include <gtest/gtest.h>

TEST(WindowsErrorNumber, FromTheCodeOfARefusedWrite) {
  struct Case {
    std::uint32_t Code;
    int Number;
  };
  const Case cases[] = {
      {39, 101},   // ERROR_HANDLE_DISK_FULL
      {112, 101},  // ERROR_DISK_FULL
      {19, 150},   // ERROR_WRITE_PROTECT, the first device error
      {21, 152},   // ERROR_NOT_READY
      {29, 160},   // ERROR_WRITE_FAULT
      {31, 162},   // ERROR_GEN_FAILURE, the last
      {18, 18},    // just below the device errors
      {32, 32},    // just above
      {6, 6},      // ERROR_INVALID_HANDLE
      {109, 109},  // ERROR_BROKEN_PIPE
      {232, 232},  // ERROR_NO_DATA
      {28, 159},   // ERROR_OUT_OF_PAPER, never 28 itself
      {1, 1},     {254, 254},       {182, 182}, {255, 28},  // too large for an exit status
      {1117, 28},                                           // ERROR_IO_DEVICE
      {101, 28},                                            // would read as a short write
      {150, 28},                                            // would read as a device error
      {181, 28},  {0xFFFFFFFF, 28}, {0, 28},                // a failure with no code
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsErrorNumber(c.Code), c.Number) << "code " << c.Code;
}
