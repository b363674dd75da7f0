// The block form of the oscillator, StepBytes, against the literal form of
// its rules, StepByte: over the whole run, over edge states that the run
// never reaches, and over a sweep of random states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tone/block_events.hpp"
#include "tone/oscillator.hpp"

namespace {

struct Generator {
  ToneState Tone;
  RandomSource Random;
};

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
  const ToneState& e = expected.Tone;
  const ToneState& a = actual.Tone;
  const bool same = e.Level == a.Level && e.Balance == a.Balance && e.Span == a.Span &&
                    e.Pace == a.Pace && e.Direction == a.Direction && e.Steady == a.Steady &&
                    e.UpperBound == a.UpperBound && e.LowerBound == a.LowerBound &&
                    expected.Random.Seed == actual.Random.Seed &&
                    expected.Random.Multiplier == actual.Random.Multiplier &&
                    expected.Random.Increment == actual.Random.Increment;
  if (same) return ::testing::AssertionSuccess();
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

Generator State(Int16 level, Int16 balance, Int16 span, Int16 pace, Int16 direction, bool steady) {
  Generator g;
  g.Tone.Level = level;
  g.Tone.Balance = balance;
  g.Tone.Span = span;
  g.Tone.Pace = pace;
  g.Tone.Direction = direction;
  g.Tone.Steady = steady;
  return g;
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

TEST(AgainstLiteral, EdgeStates) {
  // Random sources at a fixed point, so that every draw of 5 is the same
  // and Span and Pace move by the same step with every byte: 5300's fixed
  // point draws 0 (a step of -2), 4530's 1, 5146's 3 and 4992's 4; with
  // multiplier 1 and increment 0 every seed is fixed, and this one draws 2.
  const RandomSource alikeWalks[] = {{-10243, 5300, 13849},
                                     {8983, 4530, 13849},
                                     {FromBits(36351), 5146, 13849},
                                     {23961, 4992, 13849},
                                     {-32766, 1, 0}};
  std::vector<Generator> states = {
      State(0, 0, 17, 3, 1, true),               // the start
      State(0, -5, -1, 1, 1, true),              // 32,764 additions in one step
      State(0, -32768, 1, 1, 1, true),           // 32,768 additions, the level wraps
      State(0, -1, -32768, 3, 1, true),          // the first addition wraps
      State(100, -32768, -1, 1, -1, true),       // the longest wrap downward
      State(100, -1, 32767, 32767, 1, true),     // Pace a whole Span
      State(0, 10, 3, 30, 1, true),              // Pace a whole number of Spans
      State(0, 0, 7, 100, -1, true),             // more than two additions a byte
      State(31990, 0, 5, 17, 1, true),           // reaches the top
      State(-31990, 0, 5, 17, -1, true),         // reaches the bottom
      State(32000, 0, 1, 1, 1, true),            // on the bound, not past it
      State(32001, 0, 1, 1, 1, true),            // past the top: turns at once
      State(-32001, 0, 1, 1, -1, true),          // past the bottom: turns at once
      State(32767, 0, 1, 1, -1, true),           // wrapped, falling from the top
      State(-32768, 0, 1, 1, 1, true),           // wrapped, rising from the bottom
      State(30000, 0, 1, 32767, 1, true),        // one step overshoots and wraps
      State(-13835, 0, 17, 3, 0, true),          // held
      State(-13835, 32767, 17, 3, 0, true),      // held, balance high
      State(-13835, -32768, 1, 32767, 0, true),  // held, balance low
      State(5, 32000, 142, -142, 1, true),       // negative pace: wraps the balance
      State(5, 0, 1, -32768, -1, true),          // the most negative pace
      State(32001, 0, 142, -142, 1, true),       // past the top with no catch-up
      State(5, 100, -33, 48, 1, true),           // negative span
      State(5, -100, -3, -5, 1, true),           // both negative
      State(5, 32767, -1, -1, 0, true),          // both negative, held
      State(5, 0, 17, 3, 1, false),              // the walk
      State(5, -7, 2, 2, 1, false),              // the walk crosses 0
      State(5, 0, -32767, 32767, 1, false),      // the walk wraps Span and Pace
      State(5, 0, 32767, -32768, -1, false),
      State(32001, -300, 1, 100, 1, false),  // the walk past a bound
      State(7, -1, 1, 1, 1, false),          // Span and Pace 1: a step of -1 keeps them so
      State(7, -1, 1, 5, 1, false),          // only Span kept at 1
      State(7, -7232, -30000, 7, 1, false),  // one addition, which wraps
      // One addition a byte while Pace walks down to 0 and is replaced:
      // with a step of -1, Balance + Span stays 0 and Pace goes 10..1, 0;
      // with a step of -2, Pace goes 20..2, 0.
      State(7, -11, 11, 10, 1, false),
      State(7, -12, 21, 20, 1, false),
  };
  const std::size_t stateCount = states.size();
  for (std::size_t i = 0; i < stateCount; ++i) {
    for (const RandomSource& alike : alikeWalks) {
      ASSERT_EQ(NextSeed(alike, alike.Seed), alike.Seed);
      Generator walking = states[i];
      walking.Random = alike;
      walking.Tone.Steady = false;
      states.push_back(walking);
    }
  }
  // Multipliers of the run with increments other than the run's, which a
  // form that treats the run's multipliers apart must tell from the run's.
  const RandomSource otherIncrements[] = {
      {13, 5377, 1}, {13, 5377, 13851}, {-700, 4915, 0}, {32767, 4145, -13849}};
  for (std::size_t i = 0; i < stateCount; ++i) {
    for (const RandomSource& other : otherIncrements) {
      Generator walking = states[i];
      walking.Random = other;
      walking.Tone.Steady = false;
      states.push_back(walking);
    }
  }
  for (const Generator& start : states) {
    for (const std::size_t count : {0u, 1u, 2u, 3u, 17u, 1020u, 2500u})
      ExpectSameSteps(start, count);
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
