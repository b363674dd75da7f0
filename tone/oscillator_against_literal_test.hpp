// SPDX-License-Identifier: MIT
// The states from which the tests hold the oscillator's block form,
// StepBytes, to its literal form, StepByte, in every build. They are edge
// states that the run never reaches, and random states from one generator
// of the tests' own. The host's test is oscillator_against_literal_test.cpp.
// The DOS build's test program, tests/dos/driver/steptest.cpp, runs the
// edge states and the sweep too. Nothing here needs the C++ library, so
// that the form that the DOS build compiles is held to the same cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/int16.hpp"
#include "tone/random_source.hpp"
#include "tone/tone_state.hpp"

struct Generator {
  ToneState Tone;
  RandomSource Random;
};

constexpr Generator State(Int16 level, Int16 balance, Int16 span, Int16 pace, Int16 direction,
                          bool steady) {
  Generator g;
  g.Tone.Level = level;
  g.Tone.Balance = balance;
  g.Tone.Span = span;
  g.Tone.Pace = pace;
  g.Tone.Direction = direction;
  g.Tone.Steady = steady;
  return g;
}

// Every field of both records alike.
constexpr bool AlikeStates(const Generator& a, const Generator& b) {
  return a.Tone.Level == b.Tone.Level && a.Tone.Balance == b.Tone.Balance &&
         a.Tone.Span == b.Tone.Span && a.Tone.Pace == b.Tone.Pace &&
         a.Tone.Direction == b.Tone.Direction && a.Tone.Steady == b.Tone.Steady &&
         a.Tone.UpperBound == b.Tone.UpperBound && a.Tone.LowerBound == b.Tone.LowerBound &&
         a.Random.Seed == b.Random.Seed && a.Random.Multiplier == b.Random.Multiplier &&
         a.Random.Increment == b.Random.Increment;
}

// `start`, walking with the random source `random`.
constexpr Generator Walking(Generator start, const RandomSource& random) {
  start.Random = random;
  start.Tone.Steady = false;
  return start;
}

// The edge states, each with the run's random source as it starts.
inline constexpr Generator EdgeStates[] = {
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
    // One addition a byte while Pace walks down to 0 and is replaced.
    // With a step of -1, Balance + Span stays 0, and Pace goes 10..1, 0.
    // With a step of -2, Pace goes 20..2, 0.
    State(7, -11, 11, 10, 1, false),
    State(7, -12, 21, 20, 1, false),
};

// Random sources at a fixed point, with which every edge state walks too.
// Every draw of 5 is then the same, and Span and Pace move by the same
// step with every byte. 5300's fixed point draws 0, a step of -2. 4530's
// draws 1, 5146's 3 and 4992's 4. With multiplier 1 and increment 0 every
// seed is fixed, and this one draws 2.
inline constexpr RandomSource AlikeWalks[] = {{-10243, 5300, 13849},
                                              {8983, 4530, 13849},
                                              {FromBits(36351), 5146, 13849},
                                              {23961, 4992, 13849},
                                              {-32766, 1, 0}};

// Multipliers of the run with increments other than the run's, with which
// every edge state walks too. A form that treats the run's multipliers
// apart must tell these from the run's.
inline constexpr RandomSource OtherIncrements[] = {
    {13, 5377, 1}, {13, 5377, 13851}, {-700, 4915, 0}, {32767, 4145, -13849}};

// The bytes each edge state, as it is and walking with each source above,
// is run for.
inline constexpr std::size_t EdgeLengths[] = {0, 1, 2, 3, 17, 1020, 2500};

inline constexpr std::size_t EdgeStateCount =
    std::size(EdgeStates) * (1 + std::size(AlikeWalks) + std::size(OtherIncrements));

// The random states' generator: xorshift32 (Marsaglia's 13, 17, 5) from a
// fixed start, so that a failure can be run again. The sweep's states come
// in groups that share a random source. The walk makes its tables anew for
// each multiplier and increment, which on DOS costs more than a group's
// runs. The host's test also draws states each with a source of its own,
// from another start.
struct Sweep {
  std::uint32_t Bits = 2463534242u;  // not 0, which xorshift keeps at 0
};

inline std::uint32_t NextNumber(Sweep& sweep) {
  std::uint32_t x = sweep.Bits;
  x ^= x << 13u;
  x ^= x >> 17u;
  x ^= x << 5u;
  sweep.Bits = x;
  return x;
}

inline constexpr unsigned SweptSources = 12;
inline constexpr unsigned SweptStatesEach = 250;
inline constexpr std::uint32_t SweptLengthLimit = 1100;  // each run is shorter

// Any 16-bit number, and one that is not 0.
inline Int16 AnyInt16(Sweep& sweep) {
  return FromBits(static_cast<std::uint16_t>(NextNumber(sweep) >> 16u));
}
inline Int16 NotZero(Sweep& sweep) {
  const Int16 n = AnyInt16(sweep);
  return n == 0 ? Int16{1} : n;
}
// A number in -50..50 but 0: the small rates that the run mostly has.
inline Int16 SmallRate(Sweep& sweep) {
  const auto n = static_cast<Int16>(static_cast<int>(NextNumber(sweep) % 101u) - 50);
  return n == 0 ? Int16{1} : n;
}

// A random source: any multiplier, even ones among them, and any
// increment. Or, a third of the time, one of the odd multipliers of the
// run, which a form may treat apart, with the run's increment or another.
// The run's multiplier starts at 5377 and is lowered by 77 every 1,000
// blocks, down to 4145. So its odd ones are 5377 less 154 times 0..8.
inline RandomSource SweptSource(Sweep& sweep) {
  RandomSource random{AnyInt16(sweep), AnyInt16(sweep), AnyInt16(sweep)};
  if (NextNumber(sweep) % 3u == 0) {
    random.Multiplier = static_cast<Int16>(5377 - 154 * static_cast<int>(NextNumber(sweep) % 9u));
    if (NextNumber(sweep) % 2u == 0) random.Increment = 13849;
  }
  return random;
}

// The level up to 2,000 units short of the bound it heads for, and Pace
// well above Span: 2 to 40 times, so that a byte makes that many catch-up
// additions or more, and the level comes to the bound by as many units a
// byte. Near a bound, a form must count such long catch-ups against the
// room that is left.
inline void HeadForTheBound(Sweep& sweep, ToneState& tone) {
  tone.Direction = NextNumber(sweep) % 2u == 0 ? Int16{1} : Int16{-1};
  const auto span = static_cast<int>(NextNumber(sweep) % 50u) + 1;
  tone.Span = static_cast<Int16>(span);
  tone.Pace = static_cast<Int16>(span * static_cast<int>(NextNumber(sweep) % 39u + 2u) +
                                 static_cast<int>(NextNumber(sweep) % static_cast<unsigned>(span)));
  const auto room = static_cast<Int16>(NextNumber(sweep) % 2001u);
  tone.Level = tone.Direction == 1 ? Sub(tone.UpperBound, room) : Add(tone.LowerBound, room);
  tone.Steady = false;
}

// A state over the whole range of every field, bounds included. It walks
// with `random` from a seed of its own, or, a quarter of the time, is
// steady. An eighth of the time it walks towards the bound it heads for.
inline Generator SweptState(Sweep& sweep, const RandomSource& random) {
  Generator g;
  g.Tone.Level = AnyInt16(sweep);
  g.Tone.Balance = AnyInt16(sweep);
  g.Tone.Span = NotZero(sweep);
  g.Tone.Pace = NotZero(sweep);
  g.Tone.Direction = static_cast<Int16>(static_cast<int>(NextNumber(sweep) % 3u) - 1);
  g.Tone.Steady = NextNumber(sweep) % 4u == 0;
  if (NextNumber(sweep) % 4u == 0) {
    g.Tone.Span = SmallRate(sweep);
    g.Tone.Pace = SmallRate(sweep);
  }
  if (NextNumber(sweep) % 8u == 0) {
    g.Tone.UpperBound = AnyInt16(sweep);
    g.Tone.LowerBound = AnyInt16(sweep);
  }
  if (NextNumber(sweep) % 8u == 0) HeadForTheBound(sweep, g.Tone);
  g.Random = random;
  g.Random.Seed = AnyInt16(sweep);
  return g;
}

inline std::size_t SweptLength(Sweep& sweep) { return NextNumber(sweep) % SweptLengthLimit; }
