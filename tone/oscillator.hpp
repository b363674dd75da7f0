// The oscillator: a level that moves by Pace/Span units per byte, turns
// round at the bounds, and yields its low eight bits as the data byte.
#pragma once

#include <cstdint>
#include <span>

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
// from the random source (span first, then pace) while the walk is on. The
// step exactly as its rules read, one catch-up addition at a time: the
// form that StepBytes is held to.
std::uint8_t StepByte(ToneState& tone, RandomSource& random);

// Fills `bytes` with what as many calls of StepByte would return, leaving
// the state and the random source as those calls would: the form that the
// program uses, at a fraction of the cost.
void StepBytes(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes);
