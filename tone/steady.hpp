// The oscillator while steady and moving, with Span and Pace positive.
#pragma once

#include <cstdint>
#include <span>

#include "tone/tone_state.hpp"

// Fills `bytes` with what as many literal steps would give while Steady is
// true, Direction is not 0 and Span and Pace are positive, leaving the
// state as those steps would. The balance before the first spend must be
// within 0..Span-1.
void StepSteadily(ToneState& state, std::span<std::uint8_t> bytes);
