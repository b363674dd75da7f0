// SPDX-License-Identifier: MIT
// The rules of a step that the oscillator's block regimes share, each
// written once for all of them. They are the catch-up, made at once, the
// spend, the turn at the bounds, a rate's walk and the draws it takes, and
// how far the level is from the bound it heads for. StepByte, the
// reference the regimes are tested against, uses none of them
// (tone/oscillator.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/int16.hpp"
#include "tone/random_source.hpp"
#include "tone/tone_state.hpp"

// The number of catch-up additions that take a negative balance to 0 or
// more. A positive span climbs to 0, in ceil(-balance / span) additions.
// A negative span drives the balance down until it wraps past -32,768.
// Then (balance + 32,768) / -span additions stay at -32,768 or above, and
// one more wraps. Both divisions are of non-negative 32-bit numbers. Both
// counts are 1..32,768.
inline std::uint16_t AdditionsToCatchUp(int balance, int span) {
  if (span > 0) return static_cast<std::uint16_t>((span - 1 - balance) / span);
  if (span < 0) return static_cast<std::uint16_t>((balance + 32768) / -span + 1);
  return 0;  // never: Span is never 0, or the catch-up would not end
}

// Makes `additions` catch-up additions at once. Modulo 65,536, k
// additions of Span are one addition of k times Span, and likewise for
// Direction.
inline void MakeAdditions(ToneState& tone, std::uint16_t additions) {
  const Int16 times = FromBits(additions);
  tone.Balance = Add(tone.Balance, Mul(times, tone.Span));
  tone.Level = Add(tone.Level, Mul(times, tone.Direction));
}

// The whole catch-up of a byte at once: its additions counted, then made
// in one. Returns how many additions it made.
inline std::uint16_t CatchUpAtOnce(ToneState& tone) {
  if (tone.Balance >= 0) return 0;
  const std::uint16_t additions = AdditionsToCatchUp(tone.Balance, tone.Span);
  MakeAdditions(tone, additions);
  return additions;
}

// The step of -2..+2 that a draw gives a rate, from the seed that the
// draw leaves.
inline Int16 StepOfDraw(Int16 seed) { return Sub(DrawnFrom(seed, 5), 2); }

// The step that the next draw from `random` gives a rate.
inline Int16 DrawStep(RandomSource& random) {
  random.Seed = NextSeed(random, random.Seed);
  return StepOfDraw(random.Seed);
}

// A rate after its walk's step. Only an exact 0 is replaced, by 1. So
// neither rate ever becomes 0, and the catch-up always ends.
inline Int16 Walked(Int16 rate, Int16 step) {
  const Int16 walked = Add(rate, step);
  return walked == 0 ? Int16{1} : walked;
}

// Turns the level round once it is strictly past a bound. The second
// test sees the outcome of the first.
inline void TurnAtBounds(ToneState& tone) {
  if (tone.Direction == 1 && tone.Level > tone.UpperBound) tone.Direction = -1;
  if (tone.Direction == -1 && tone.Level < tone.LowerBound) tone.Direction = 1;
}

// A byte's spend: the balance lowered by the pace.
inline void Spend(ToneState& tone) { tone.Balance = Sub(tone.Balance, tone.Pace); }

// One byte: its catch-up at once, its spend and the turn at the bounds.
// Returns the byte. The bounds are tested once a byte, after the level
// has moved. So the level may overshoot a bound by as much as one byte
// moved it.
inline std::uint8_t MoveAndTurn(ToneState& tone) {
  CatchUpAtOnce(tone);
  Spend(tone);
  const std::uint8_t byte = LowByte(tone.Level);
  TurnAtBounds(tone);
  return byte;
}

// How many bytes, each moving the level by at most `most` units, it takes
// before the level could pass the bound it is heading for. Until then,
// the tests at the bounds cannot fire.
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
