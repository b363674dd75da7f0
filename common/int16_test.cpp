// SPDX-License-Identifier: MIT
#include "common/int16.hpp"

#include <gtest/gtest.h>

struct WrapCase {
  Int16 A, B, Sum, Difference, Product;
};

TEST(Int16, ArithmeticWrapsModulo65536) {
  // 13 * 5377 is 69901, which less 65536 leaves 4365; 255 * 257 is 65535, the pattern of -1.
  const WrapCase cases[] = {
      {32767, 1, -32768, 32766, 32767}, {-32768, -1, 32767, -32767, -32768},
      {-32768, -32768, 0, 0, 0},        {256, 256, 512, 0, 0},
      {255, 257, 512, -2, -1},          {-1, -1, -2, 0, 1},
      {13, 5377, 5390, -5364, 4365},    {0, -32768, -32768, -32768, 0},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(Add(c.A, c.B), c.Sum) << c.A << " + " << c.B;
    EXPECT_EQ(Sub(c.A, c.B), c.Difference) << c.A << " - " << c.B;
    EXPECT_EQ(Mul(c.A, c.B), c.Product) << c.A << " * " << c.B;
  }
}

TEST(Int16, BitPatternsRoundTrip) {
  EXPECT_EQ(FromBits(0xFFFF), -1);
  EXPECT_EQ(FromBits(0x8000), -32768);
  EXPECT_EQ(FromBits(0x7FFF), 32767);
  EXPECT_EQ(Bits(-10243), 55293);
  // The counter is wider than 16 bits, since a std::uint16_t would wrap from 0xFFFF to 0 and never
  // end the loop; ASSERT stops at the first mismatch.
  for (unsigned b = 0; b <= 0xFFFF; ++b)
    ASSERT_EQ(Bits(FromBits(static_cast<std::uint16_t>(b))), b);
}

TEST(Int16, LowByteIsTwosComplement) {
  EXPECT_EQ(LowByte(0), 0x00);
  EXPECT_EQ(LowByte(300), 0x2C);
  EXPECT_EQ(LowByte(-1), 0xFF);
  EXPECT_EQ(LowByte(-256), 0x00);
  // 65536 - 13835 is 51701, or 0xC9F5, which leaves 0xF5.
  EXPECT_EQ(LowByte(-13835), 0xF5);
}
