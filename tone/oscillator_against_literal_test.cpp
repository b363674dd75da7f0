// SPDX-License-Identifier: MIT
// The block form of the oscillator, StepBytes, against the literal form of
// its rules, StepByte. They are compared over the whole run, over edge
// states that the run never reaches, and over random states. The states
// are tone/oscillator_against_literal_test.hpp's. The DOS build's test
// program runs the edge states and the sweep too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tone/block_events.hpp"
#include "tone/oscillator.hpp"
#include "tone/oscillator_against_literal_test.hpp"

namespace {

std::string Describe(const Generator& g) {
  std::ostringstream text;
  const ToneState& t = g.Tone;
  text << "Level " << t.Level << " Balance " << t.Balance << " Span " << t.Span << " Pace "
       << t.Pace << " Direction " << t.Direction << " Steady " << t.Steady << " Bounds "
       << t.LowerBound << ".." << t.UpperBound << " Seed " << g.Random.Seed << " Multiplier "
       << g.Random.Multiplier << " Increment " << g.Random.Increment;
  return text.str();
}

// Every field of both records.
::testing::AssertionResult SameState(const Generator& expected, const Generator& actual) {
  if (AlikeStates(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\n  literal: " << Describe(expected) << "\n  shipped: " << Describe(actual);
}

std::vector<std::uint8_t> LiteralBytes(Generator& g, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::generate(bytes.begin(), bytes.end(), [&g] { return StepByte(g.Tone, g.Random); });
  return bytes;
}

// Runs `count` steps from `start` both ways, as one StepBytes call and as
// as many literal steps.
void ExpectSameSteps(const Generator& start, std::size_t count) {
  Generator literal = start;
  const std::vector<std::uint8_t> expected = LiteralBytes(literal, count);

  Generator block = start;
  std::vector<std::uint8_t> bytes(count);
  StepBytes(block.Tone, block.Random, bytes);
  EXPECT_EQ(bytes, expected) << count << " bytes from " << Describe(start);
  EXPECT_TRUE(SameState(literal, block)) << count << " bytes from " << Describe(start);
}

}  // namespace

// The run as the program makes it, a block at a time, against the literal
// steps: every byte, and the state after every block.
TEST(AgainstLiteral, CompleteRun) {
  Generator literal;
  Generator block;
  std::array<std::uint8_t, 1020> bytes{};
  for (int number = 1; number <= 16384; ++number) {
    const Generator before = block;
    const std::vector<std::uint8_t> expected = LiteralBytes(literal, bytes.size());
    StepBytes(block.Tone, block.Random, bytes);
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin()))
        << "block " << number << " from " << Describe(before);

    EndBlock(literal.Tone, literal.Random, static_cast<Int16>(number));
    EndBlock(block.Tone, block.Random, static_cast<Int16>(number));
    ASSERT_TRUE(SameState(literal, block)) << "after block " << number;
  }
}

// Each edge state as it is, walking with each source at a fixed point
// and with each of the run's multipliers with another increment, for
// each of the lengths.
TEST(AgainstLiteral, EdgeStates) {
  for (const RandomSource& alike : AlikeWalks) ASSERT_EQ(NextSeed(alike, alike.Seed), alike.Seed);
  std::vector<Generator> states(std::begin(EdgeStates), std::end(EdgeStates));
  for (const Generator& edge : EdgeStates) {
    for (const RandomSource& alike : AlikeWalks) states.push_back(Walking(edge, alike));
  }
  for (const Generator& edge : EdgeStates) {
    for (const RandomSource& other : OtherIncrements) states.push_back(Walking(edge, other));
  }
  ASSERT_EQ(states.size(), EdgeStateCount);
  for (const Generator& start : states) {
    for (const std::size_t count : EdgeLengths) ExpectSameSteps(start, count);
  }
}

// Random states over the whole range of every field, bounds included, and
// random lengths, each with a random source of its own. The generator's
// start is fixed, so a failure can be run again. A quarter of the states
// are steady, so 40,000 states make some 10,000 steady ones. A third of
// the sources have an odd multiplier of the run.
TEST(AgainstLiteral, RandomStates) {
  Sweep sweep{20240917u};
  for (int i = 0; i < 40000; ++i) {
    const RandomSource random = SweptSource(sweep);
    ExpectSameSteps(SweptState(sweep, random), SweptLength(sweep));
    if (HasFailure()) break;
  }
}

// The sweep that the DOS build's test program runs, group by group.
TEST(AgainstLiteral, SweptStates) {
  Sweep sweep;
  for (unsigned group = 0; group < SweptSources; ++group) {
    const RandomSource random = SweptSource(sweep);
    for (unsigned i = 0; i < SweptStatesEach; ++i) {
      const Generator start = SweptState(sweep, random);
      ExpectSameSteps(start, SweptLength(sweep));
      if (HasFailure()) return;
    }
  }
}
