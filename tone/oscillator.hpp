// SPDX-License-Identifier: MIT
// The oscillator: a level that moves by Pace/Span units per byte, turns
// round at the bounds, and yields its low eight bits as the data byte.
#pragma once

#include <cstdint>
#include <span>

#include "tone/random_source.hpp"
#include "tone/tone_state.hpp"

// Advances the state by one byte and returns the byte to write. Draws
// twice from the random source, span first, then pace, while the walk is
// on. This is the step exactly as its rules read, one catch-up addition at
// a time. StepBytes is held to it.
std::uint8_t StepByte(ToneState& tone, RandomSource& random);

// Fills `bytes` with what as many calls of StepByte would return, and
// leaves the state and the random source as those calls would. This is
// the form that the program uses, at a fraction of the cost. Direction
// must be -1, 0 or +1, the only values the program gives it. With another,
// the two forms may differ.
void StepBytes(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes);
