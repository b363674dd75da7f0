// SPDX-License-Identifier: MIT
// The block form of the oscillator, StepBytes, against the literal form of
// its rules, StepByte: over the whole run, over edge states that the run
// never reaches, and over two sweeps of random states. The edge states
// and the second sweep are tone/oscillator_test_states.hpp's, which the
// DOS build's test program runs too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tone/block_events.hpp"
#include "tone/oscillator.hpp"
#include "tone/oscillator_test_states.hpp"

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
// random lengths; the seed is fixed, so a failure can be run again.
TEST(AgainstLiteral, RandomStates) {
  std::mt19937 numbers(20240917);  // NOLINT(cert-msc32-c,cert-msc51-cpp): fixed on purpose
  const auto any = [&numbers] { return FromBits(static_cast<std::uint16_t>(numbers())); };
  const auto notZero = [&any] {
    const Int16 n = any();
    return n == 0 ? Int16{1} : n;
  };
  for (int i = 0; i < 20000; ++i) {
    Generator g;
    g.Tone.Level = any();
    g.Tone.Balance = any();
    g.Tone.Span = notZero();
    g.Tone.Pace = notZero();
    g.Tone.Direction = static_cast<Int16>(static_cast<int>(numbers() % 3) - 1);
    g.Tone.Steady = numbers() % 2 == 0;
    if (numbers() % 4 == 0) {
      // Small rates, as the run mostly has.
      g.Tone.Span = static_cast<Int16>(numbers() % 101 - 50);
      g.Tone.Pace = static_cast<Int16>(numbers() % 101 - 50);
      if (g.Tone.Span == 0) g.Tone.Span = 1;
      if (g.Tone.Pace == 0) g.Tone.Pace = 1;
    }
    if (numbers() % 8 == 0) {
      g.Tone.UpperBound = any();
      g.Tone.LowerBound = any();
    }
    g.Random = RandomSource{any(), any(), any()};
    if (numbers() % 4 == 0) {
      // One of the odd multipliers of the run, which a form may treat
      // apart, with the run's increment or, half the time, another.
      g.Random.Increment = numbers() % 2 == 0 ? Int16{13849} : any();
      g.Random.Multiplier = static_cast<Int16>(5377 - 154 * static_cast<int>(numbers() % 9));
    }
    ExpectSameSteps(g, numbers() % 1100);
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
