// SPDX-License-Identifier: MIT
// The oscillator while Span and Pace random-walk with every byte.
#pragma once

#include <cstdint>
#include <span>

#include "tone/random_source.hpp"
#include "tone/tone_state.hpp"

// Fills `bytes` with what as many literal steps would give while Steady is
// false. Leaves the state and the random source as those steps would.
// Direction must be -1, 0 or +1. The walk takes any positive one for +1,
// and any negative one for -1.
void StepWalking(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes);
