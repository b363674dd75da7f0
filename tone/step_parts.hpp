// The parts of a step that the oscillator's block regimes share: how many
// catch-up additions a negative balance needs, the turn at the bounds, how
// far the level is from the bound it heads for, and the rule of a steady
// level's movement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/int16.hpp"
#include "tone/oscillator.hpp"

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

// Turns the level round once it is strictly past a bound. The second test
// sees the outcome of the first.
inline void TurnAtBounds(ToneState& tone) {
  if (tone.Direction == 1 && tone.Level > tone.UpperBound) tone.Direction = -1;
  if (tone.Direction == -1 && tone.Level < tone.LowerBound) tone.Direction = 1;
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

// Steady, with Span and Pace positive, the level's movement repeats: each
// byte costs Pace = whole * Span + rest, so it moves `whole` units, or one
// more when what is left of the balance before spending (`unspent`) is
// under `rest`; what is left stays within 0..Span-1. So does the movement
// over any number of bytes, with that many times the pace. Everything
// here fits an Int16: Span is 1..32,767 and Rest and `unspent` are below
// it, and the level wraps as the catch-up's additions would.
struct SteadyRule {
  Int16 Span;
  Int16 Rest;
  Int16 Whole;  // the whole units, in the direction of travel
  Int16 WholeAndOne;
};

inline SteadyRule RuleFor(int cost, int span, Int16 direction) {
  const Int16 whole = Mul(FromBits(static_cast<std::uint16_t>(cost / span)), direction);
  return {static_cast<Int16>(span), static_cast<Int16>(cost % span), whole, Add(whole, direction)};
}

// One byte, or one lane's jump, by `rule`. Both outcomes are formed and
// one is chosen, rather than branched to: the pattern of carries is
// regular but too long to predict.
inline Int16 Advance(const SteadyRule& rule, Int16& unspent, Int16 level) {
  const bool carry = unspent < rule.Rest;
  const auto kept = static_cast<Int16>(unspent - rule.Rest);
  unspent = carry ? static_cast<Int16>(kept + rule.Span) : kept;
  return Add(level, carry ? rule.WholeAndOne : rule.Whole);
}
