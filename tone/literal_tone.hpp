// The oscillator's step exactly as its rules read: one catch-up addition at
// a time. It is not part of the program. The tests hold the shipped
// oscillator to it step for step, and the benchmark measures the shipped one
// against it.
#pragma once

#include <cstdint>

#include "common/int16.hpp"
#include "tone/oscillator.hpp"
#include "tone/random_source.hpp"

inline std::uint8_t LiteralStepByte(ToneState& tone, RandomSource& random) {
  while (tone.Balance < 0) {
    tone.Balance = Add(tone.Balance, tone.Span);
    tone.Level = Add(tone.Level, tone.Direction);
  }
  tone.Balance = Sub(tone.Balance, tone.Pace);
  const std::uint8_t byte = LowByte(tone.Level);

  if (tone.Direction == 1 && tone.Level > tone.UpperBound) tone.Direction = -1;
  if (tone.Direction == -1 && tone.Level < tone.LowerBound) tone.Direction = 1;

  if (!tone.Steady) {
    tone.Span = Add(tone.Span, static_cast<Int16>(Draw(random, 5) - 2));
    if (tone.Span == 0) tone.Span = 1;
    tone.Pace = Add(tone.Pace, static_cast<Int16>(Draw(random, 5) - 2));
    if (tone.Pace == 0) tone.Pace = 1;
  }
  return byte;
}
