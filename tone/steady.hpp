// SPDX-License-Identifier: MIT
// The oscillator while steady: Span and Pace stay as they are.
#pragma once

#include <cstdint>
#include <span>

#include "tone/tone_state.hpp"

// Fills `bytes` with what as many literal steps would give while Steady is
// true, leaving the state as those steps would.
void StepSteadily(ToneState& tone, std::span<std::uint8_t> bytes);
