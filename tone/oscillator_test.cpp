// SPDX-License-Identifier: MIT
#include "tone/oscillator.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A random source whose Draw(5) always gives 0: 5300's fixed point.
RandomSource AlwaysZeroOfFive() { return RandomSource{-10243, 5300, 13849}; }

}  // namespace

TEST(Oscillator, FirstBytesFromTheStart) {
  const std::vector<std::uint8_t> expected = {
      0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03,
      0x03, 0x03, 0x03, 0x03, 0x03, 0x04, 0x04, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05,
      0x05, 0x05, 0x05, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x07, 0x07, 0x07, 0x07,
      0x07, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09,
      0x0a, 0x0a, 0x0a, 0x0a, 0x0a, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0c};
  ToneState tone;
  RandomSource random;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    bytes.push_back(StepByte(tone, random));
    if (i == 0) {
      EXPECT_EQ(tone.Balance, -3);
    } else if (i == 1) {
      // The second byte starts with the balance at -3, so one catch-up adds Span 17 and lifts the
      // level to 1; the 14 that results, less Pace 3, leaves 11.
      EXPECT_EQ(tone.Level, 1);
      EXPECT_EQ(tone.Balance, 11);
    }
  }
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(random.Seed, 13) << "a steady oscillator draws nothing";
}

TEST(Oscillator, OneBlockFromTheStart) {
  ToneState tone;
  RandomSource random;
  for (int i = 0; i < 1020; ++i) StepByte(tone, random);
  // The 1,020 bytes spend 3 * 1,020 = 3,060, which is exactly 180 catch-ups of 17, so nothing is
  // left over in the balance.
  EXPECT_EQ(tone.Level, 180);
  EXPECT_EQ(tone.Balance, 0);
}

TEST(Oscillator, TurnsOnlyStrictlyPastABound) {
  struct Case {
    Int16 Level, Direction, DirectionAfter;
  };
  // Pace 1 and Balance 0: no catch-up, so the level stays where it is set.
  const Case cases[] = {{32000, 1, 1},   {32001, 1, -1}, {-32000, -1, -1}, {-32001, -1, 1},
                        {32001, -1, -1}, {-32001, 1, 1}, {32767, 0, 0},    {-32768, 1, 1}};
  // A level past a bound but already heading back, such as 32,001 with direction -1, keeps its
  // direction, and direction 0 matches neither check, so a held level never turns.
  for (const Case& c : cases) {
    ToneState tone;
    tone.Pace = 1;
    tone.Level = c.Level;
    tone.Direction = c.Direction;
    RandomSource random;
    StepByte(tone, random);
    EXPECT_EQ(tone.Direction, c.DirectionAfter)
        << "level " << c.Level << " direction " << c.Direction;
  }
}

TEST(Oscillator, HeldLevelRepeatsItsByteWhileBalanceCycles) {
  ToneState tone;
  tone.Level = -13835;
  tone.Direction = 0;
  RandomSource random;
  for (int i = 0; i < 100; ++i) {
    // With direction 0 a catch-up adds nothing to the level; 0xF5 is the low byte of -13,835,
    // which is 0xC9F5 in 16 bits.
    ASSERT_EQ(StepByte(tone, random), 0xF5);
    ASSERT_EQ(tone.Level, -13835);
  }
  // The balance only runs between -3 and 13: after 100 bytes it is -300
  // modulo 17.
  EXPECT_EQ(tone.Balance, 6);
}

TEST(Oscillator, NegativeSpanCatchesUpUntilBalanceWraps) {
  ToneState tone;
  tone.Span = -1;
  tone.Balance = -5;
  tone.Pace = 1;
  RandomSource random;
  StepByte(tone, random);
  // From -5, 32,763 additions of -1 reach -32,768 and one more wraps to 32,767, ending the loop;
  // each of the 32,764 raised the level by 1.
  EXPECT_EQ(tone.Level, 32764);
  EXPECT_EQ(tone.Balance, 32766) << "32,767 after catching up, less the pace";
}

TEST(Oscillator, WalkReplacesOnlyAnExactZero) {
  struct Case {
    Int16 Before, After;  // both Span and Pace; each draw of 5 gives 0, a step of -2
  };
  // 2 lands on 0 and becomes 1, 1 steps over 0 to -1 and is kept, and -32,767 wraps to 32,767.
  // Balance starts at 0, so the negative Span causes no catch-up.
  for (const Case c : {Case{2, 1}, Case{1, -1}, Case{-32767, 32767}, Case{40, 38}}) {
    ToneState tone;
    tone.Steady = false;
    tone.Span = c.Before;
    tone.Pace = c.Before;
    RandomSource random = AlwaysZeroOfFive();
    StepByte(tone, random);
    EXPECT_EQ(tone.Span, c.After) << "from " << c.Before;
    EXPECT_EQ(tone.Pace, c.After) << "from " << c.Before;
  }
}
