// SPDX-License-Identifier: MIT
#include "common/status.hpp"

#include <gtest/gtest.h>

#include <cstdint>

TEST(StatusForSystemError, OnlyNumbersThatStandForThemselvesPassThrough) {
  struct Case {
    std::int64_t Number;
    int Status;
  };
  // 149 and 182 pass as the neighbours of the device range 150..181, whose ends give 28; 65536 + 9
  // would pass as 9 if cut to 16 bits before the check.
  const Case cases[] = {
      {1, 1},     {9, 9},    {32, 32},  {100, 100}, {102, 102}, {149, 149},      {182, 182},
      {254, 254}, {0, 28},   {-1, 28},  {101, 28},  {150, 28},  {160, 28},       {181, 28},
      {255, 28},  {256, 28}, {512, 28}, {4095, 28}, {524, 28},  {65536 + 9, 28},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusForSystemError(c.Number), c.Status) << c.Number;
}

// The start's two refusals on DOS end with codes that no outcome of a run
// gives: neither a complete run, a short write, a device error, an unlisted
// error nor a break.
TEST(StartStatuses, AreNoOutcomeOfARun) {
  for (const int status : {NoMemoryStatus, OlderProcessorStatus}) {
    EXPECT_NE(status, 0);
    EXPECT_NE(status, ShortWriteError);
    EXPECT_NE(status, UnlistedErrorStatus);
    EXPECT_NE(status, BreakExitStatus);
    EXPECT_FALSE(status >= DeviceErrorBase && status <= DeviceErrorLast) << status;
  }
  EXPECT_NE(NoMemoryStatus, OlderProcessorStatus);
}
