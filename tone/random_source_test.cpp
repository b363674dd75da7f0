// SPDX-License-Identifier: MIT
#include "tone/random_source.hpp"

#include <gtest/gtest.h>

TEST(RandomSource, SeedSequenceFromTheStart) {
  RandomSource random;
  const Int16 expected[] = {18214, -25793, -936, 27249, -6774, 28067, 700, -23339};
  for (Int16 seed : expected) {
    // The seed moves the same way whatever the range asked for: 13 * 5,377 + 13,849 is 83,750, or
    // 18,214 modulo 65,536.
    Draw(random, 5);
    EXPECT_EQ(random.Seed, seed);
  }
}

TEST(RandomSource, FirstDrawsOfARun) {
  RandomSource random;
  // The seed 18,214 is read as 50,982, whose remainder by 51 is 33.
  EXPECT_EQ(Draw(random, 51), 33);
  EXPECT_EQ(Draw(random, 211), 12);
  EXPECT_EQ(Draw(random, 173), 0);
  EXPECT_EQ(Draw(random, 241), 8);
}

TEST(RandomSource, SeedIsShiftedByHalfTheRange) {
  // Multiplier 1 and increment 0 leave the seed as it is, so the draw shows
  // how the seed is read.
  struct Case {
    Int16 Seed;
    Int16 Result;  // t mod 30000
  };
  // Seeds -1 and 0 are read as 32,767 and 32,768, so their results are neighbours; the lowest seed
  // is read as 0.
  for (const Case c : {Case{-1, 2767}, Case{0, 2768}, Case{-32768, 0}, Case{32767, 5535}}) {
    RandomSource random{c.Seed, 1, 0};
    EXPECT_EQ(Draw(random, 30000), c.Result) << "seed " << c.Seed;
  }
}

TEST(RandomSource, EvenMultipliersSettleOnTheirFixedPoint) {
  struct Case {
    Int16 Multiplier;
    std::uint16_t FixedPoint;
  };
  const Case cases[] = {{5300, 55293}, {5146, 36351}, {4992, 23961}, {4838, 8411},
                        {4684, 50517}, {4530, 8983},  {4376, 28593}, {4222, 21811}};
  const Int16 starts[] = {13, -1, 0, -32768, 32767, 12345, -10243};
  for (const Case& c : cases) {
    for (Int16 start : starts) {
      RandomSource random{start, c.Multiplier, 13849};
      // Each draw multiplies the seed's distance from the fixed point by the multiplier; an even
      // one adds at least one factor of 2, so after 16 draws the distance is 0 modulo 65,536.
      for (int i = 0; i < 16; ++i) Draw(random, 5);
      EXPECT_EQ(Bits(random.Seed), c.FixedPoint) << c.Multiplier << " from " << start;
      Draw(random, 5);
      EXPECT_EQ(Bits(random.Seed), c.FixedPoint) << c.Multiplier << " leaves its fixed point";
    }
  }
}

TEST(RandomSource, DrawsAtTheFixedPointOf5300) {
  RandomSource random{13, 5300, 13849};
  // Eight draws are enough here, since 5,300 is divisible by 4 and 4 to the 8th is 65,536.
  for (int i = 0; i < 8; ++i) Draw(random, 5);
  EXPECT_EQ(random.Seed, -10243);
  const Int16 bounds[] = {5, 50, 51, 173, 211, 241};
  const Int16 results[] = {0, 25, 34, 35, 159, 112};
  // The seed stays put, so every draw reads 22,525 and only the range changes the result: modulo
  // 50 it gives 25.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Draw(random, bounds[i]), results[i]) << bounds[i];
}
