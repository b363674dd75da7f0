#include "platform/win32_errors.hpp"

#include <gtest/gtest.h>

TEST(WindowsErrorNumber, FromTheCodeOfARefusedWrite) {
  struct Case {
    std::uint32_t Code;
    int Number;
  };
  const Case cases[] = {
      {39, 101},                                // ERROR_HANDLE_DISK_FULL
      {112, 101},                               // ERROR_DISK_FULL
      {19, 150},                                // ERROR_WRITE_PROTECT, the first device error
      {21, 152},                                // ERROR_NOT_READY
      {29, 160},                                // ERROR_WRITE_FAULT
      {31, 162},                                // ERROR_GEN_FAILURE, the last
      {18, 18},                                 // just below the device errors
      {32, 32},                                 // just above
      {6, 6},                                   // ERROR_INVALID_HANDLE
      {109, 109},                               // ERROR_BROKEN_PIPE
      {232, 232},                               // ERROR_NO_DATA
      {1, 1},           {254, 254}, {255, 31},  // too large for an exit status
      {1117, 31},                               // ERROR_IO_DEVICE
      {0xFFFFFFFF, 31}, {0, 31},                // a failure with no code
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsErrorNumber(c.Code), c.Number) << "code " << c.Code;
}
