// The oscillator: a level that moves by Pace/Span units per byte, turns
// round at the bounds, and yields its low eight bits as the data byte.
#pragma once

#include <cstdint>

#include "common/int16.hpp"
#include "tone/random_source.hpp"

struct ToneState {
  Int16 Level = 0;
  Int16 Balance = 0;  // lowered by Pace per byte, raised by Span per unit moved
  Int16 Span = 17;
  Int16 Pace = 3;
  Int16 Direction = 1;  // +1 rising, -1 falling, 0 held
  bool Steady = true;   // false: Span and Pace random-walk with every byte
  Int16 UpperBound = 32000;
  Int16 LowerBound = -32000;
};

// Advances the state by one byte and returns the byte to write. Draws twice
// from the random source (span first, then pace) while the walk is on.
inline std::uint8_t StepByte(ToneState& tone, RandomSource& random) {
  // Catch up. With a negative Span this drives Balance further down until
  // it wraps to 0 or more, which always happens because Span is never 0.
  while (tone.Balance < 0) {
    tone.Balance = Add(tone.Balance, tone.Span);
    tone.Level = Add(tone.Level, tone.Direction);
  }
  tone.Balance = Sub(tone.Balance, tone.Pace);
  const std::uint8_t byte = LowByte(tone.Level);

  // The bounds are tested once per byte, after the level has moved, so the
  // level may overshoot a bound by as much as one call moved it.
  if (tone.Direction == 1 && tone.Level > tone.UpperBound) tone.Direction = -1;
  if (tone.Direction == -1 && tone.Level < tone.LowerBound) tone.Direction = 1;

  if (!tone.Steady) {
    // A step of -2..+2; only an exact 0 is replaced, so that neither ever
    // becomes 0 and the catch-up above always ends.
    tone.Span = Add(tone.Span, static_cast<Int16>(Draw(random, 5) - 2));
    if (tone.Span == 0) tone.Span = 1;
    tone.Pace = Add(tone.Pace, static_cast<Int16>(Draw(random, 5) - 2));
    if (tone.Pace == 0) tone.Pace = 1;
  }
  return byte;
}
