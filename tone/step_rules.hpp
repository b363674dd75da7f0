// SPDX-License-Identifier: MIT
// The rules of a step that the oscillator's block regimes share, each
// written once: the catch-up's count and its additions made at once, the
// spend, the turn at the bounds, a rate's walk and the draws it takes, and
// how far the level is from the bound it heads for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/int16.hpp"
#include "tone/random_source.hpp"
#include "tone/tone_state.hpp"

// The number of catch-up additions that take a negative balance to 0 or
// more. A positive span climbs to 0: ceil(-balance / span) additions. A
// negative one drives the balance down until it wraps past -32,768, which
// the addition that takes it below -32,768 does: (balance + 32,768) / -span
// of them stay at -32,768 or above, and one more wraps. Both divisions are
// of non-negative 32-bit numbers, and both counts are 1..32,768.
inline std::uint16_t CatchUpCount(int balance, int span) {
  if (span > 0) return static_cast<std::uint16_t>((span - 1 - balance) / span);
  if (span < 0) return static_cast<std::uint16_t>((balance + 32768) / -span + 1);
  return 0;  // never: Span is never 0, or the catch-up would not end
}

// Makes `additions` catch-up additions at once. Modulo 65,536, k additions
// of Span and of Direction are one addition of k times each.
inline void CatchUp(ToneState& tone, std::uint16_t additions) {
  const Int16 times = FromBits(additions);
  tone.Balance = Add(tone.Balance, Mul(times, tone.Span));
  tone.Level = Add(tone.Level, Mul(times, tone.Direction));
}

// The whole catch-up of a byte, counted rather than repeated; returns how
// many additions it made.
inline std::uint16_t CatchUpCounted(ToneState& tone) {
  if (tone.Balance >= 0) return 0;
  const std::uint16_t additions = CatchUpCount(tone.Balance, tone.Span);
  CatchUp(tone, additions);
  return additions;
}

// The step of -2..+2 that a draw gives a rate, from the seed the draw
// leaves.
inline Int16 StepOfDraw(Int16 seed) { return Sub(DrawnFrom(seed, 5), 2); }

// The step that the next draw from `random` gives a rate.
inline Int16 DrawStep(RandomSource& random) {
  random.Seed = NextSeed(random, random.Seed);
  return StepOfDraw(random.Seed);
}

// A rate after its walk's step; only an exact 0 is replaced, so that
// neither rate ever becomes 0 and the catch-up always ends.
inline Int16 Walked(Int16 rate, Int16 step) {
  const Int16 walked = Add(rate, step);
  return walked == 0 ? Int16{1} : walked;
}

// Turns the level round once it is strictly past a bound. The second test
// sees the outcome of the first.
inline void TurnAtBounds(ToneState& tone) {
  if (tone.Direction == 1 && tone.Level > tone.UpperBound) tone.Direction = -1;
  if (tone.Direction == -1 && tone.Level < tone.LowerBound) tone.Direction = 1;
}

// A byte's spend: the balance lowered by the pace.
inline void Spend(ToneState& tone) { tone.Balance = Sub(tone.Balance, tone.Pace); }

// One byte's catch-up, counted, its spend and the turn at the bounds;
// returns the byte. The bounds are tested once per byte, after the level
// has moved, so the level may overshoot a bound by as much as one byte
// moved it.
inline std::uint8_t MoveAndTurn(ToneState& tone) {
  CatchUpCounted(tone);
  Spend(tone);
  const std::uint8_t byte = LowByte(tone.Level);
  TurnAtBounds(tone);
  return byte;
}

// How many bytes, each moving the level by at most `most` units, it takes
// before the level could pass the bound it is heading for. Until then the
// tests at the bounds cannot fire.
inline std::size_t BytesClearOfBound(const ToneState& tone, int most) {
  int room = 0;
  if (tone.Direction == 1) {
    room = tone.UpperBound - tone.Level;
  } else if (tone.Direction == -1) {
    room = tone.Level - tone.LowerBound;
  } else {
    return SIZE_MAX;
  }
  return room > 0 ? static_cast<std::size_t>(room / most) : 0;
}
