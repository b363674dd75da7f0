// SPDX-License-Identifier: MIT
#include "tone/block_events.hpp"
#include "tone/oscillator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

TEST(BlockEvents, FirstBlockOnlySetsRisingAgain) {
  // The draws of block 1 are 33, 12, 0 and 8: only the rise fires. A run has
  // its level rising by then, so each start here shows that the rise sets
  // +1 whatever the level did, and that nothing else moves.
  for (const Int16 direction : {Int16{-1}, Int16{0}, Int16{1}}) {
    ToneState tone;
    tone.Direction = direction;
    RandomSource random;
    EndBlock(tone, random, 1);
    EXPECT_EQ(tone.Direction, 1) << "from " << direction;
    EXPECT_TRUE(tone.Steady);
    EXPECT_EQ(tone.Pace, 3);
    EXPECT_EQ(tone.Span, 17);
    EXPECT_EQ(random.Seed, 27249) << "four draws, no re-roll";
  }
}

TEST(BlockEvents, DriftFollowsTheBlockDraws) {
  // From the start, the four draws are those of block 1 whatever the
  // block's number, and with the multiplier 5,377 they leave the seed at
  // 27,249; a drift made before them would draw with 5,300 instead.
  struct Case {
    Int16 Block;
    Int16 Multiplier;  // after the events
  };
  const Case cases[] = {{999, 5377},  {1000, 5300},  {1001, 5377},
                        {2000, 5300}, {16000, 5300}, {16384, 5377}};
  for (const Case& c : cases) {
    ToneState tone;
    RandomSource random;
    EndBlock(tone, random, c.Block);
    EXPECT_EQ(random.Seed, 27249) << "after block " << c.Block;
    EXPECT_EQ(random.Multiplier, c.Multiplier) << "after block " << c.Block;
  }
}

namespace {

struct Snapshot {
  int Block;
  Int16 Level, Balance, Span, Pace, Direction;
  bool Steady;
  Int16 Seed, Multiplier;
};

}  // namespace

// The whole run without output: the state after chosen blocks, and what the
// stream looks like in the stretches that are known.
TEST(BlockEvents, CompleteRunPassesKnownStates) {
  const Snapshot expected[] = {
      {1, 180, 0, 17, 3, 1, true, 27249, 5377},
      {38, 6840, 0, 22, 9, 1, true, 1559, 5377},
      {410, 17461, -8, 48, 39, 0, false, 31579, 5377},
      {420, 17461, 10674, 8, 32, 0, false, 15013, 5377},
      {1000, -13835, -46, 66, 52, 0, false, 19219, 5300},
      {16384, 10376, -31, 36, 64, 1, false, -14131, 4145},
  };
  ToneState tone;
  RandomSource random;
  std::size_t next = 0;
  int uniformBlocks = 0;
  long heldRun = 0;  // bytes of 0xF5 ending at the current byte
  long longestHeldRun = 0;
  int firstReRoll = 0;
  std::vector<std::uint8_t> lastBytes;
  for (int block = 1; block <= 16384; ++block) {
    std::array<std::uint8_t, 1020> bytes{};
    StepBytes(tone, random, bytes);
    for (const std::uint8_t b : bytes) {
      heldRun = b == 0xF5 ? heldRun + 1 : 0;
      if (heldRun > longestHeldRun) longestHeldRun = heldRun;
    }
    bool uniform = true;
    for (std::uint8_t b : bytes) uniform = uniform && b == bytes[0];
    uniformBlocks += uniform ? 1 : 0;
    if (block == 16384) lastBytes.assign(bytes.end() - 16, bytes.end());

    const Int16 paceBefore = tone.Pace;
    EndBlock(tone, random, static_cast<Int16>(block));
    if (firstReRoll == 0 && tone.Pace != paceBefore) firstReRoll = block;

    if (next < std::size(expected) && expected[next].Block == block) {
      const Snapshot& e = expected[next++];
      EXPECT_EQ(tone.Level, e.Level) << "after block " << block;
      EXPECT_EQ(tone.Balance, e.Balance) << "after block " << block;
      EXPECT_EQ(tone.Span, e.Span) << "after block " << block;
      EXPECT_EQ(tone.Pace, e.Pace) << "after block " << block;
      EXPECT_EQ(tone.Direction, e.Direction) << "after block " << block;
      EXPECT_EQ(tone.Steady, e.Steady) << "after block " << block;
      EXPECT_EQ(random.Seed, e.Seed) << "after block " << block;
      EXPECT_EQ(random.Multiplier, e.Multiplier) << "after block " << block;
    }
  }
  EXPECT_EQ(next, std::size(expected));
  EXPECT_EQ(firstReRoll, 38);
  EXPECT_EQ(uniformBlocks, 5196);
  EXPECT_EQ(longestHeldRun, 1428001);
  const std::vector<std::uint8_t> expectedLast = {0x6b, 0x6d, 0x6f, 0x71, 0x73, 0x75, 0x77, 0x78,
                                                  0x7a, 0x7c, 0x7e, 0x80, 0x82, 0x84, 0x86, 0x88};
  EXPECT_EQ(lastBytes, expectedLast);
}
