// SPDX-License-Identifier: MIT
// The walk whose every draw is alike.
#pragma once

#include <cstdint>
#include <span>

#include "common/int16.hpp"
#include "tone/tone_state.hpp"

// A walk whose every draw gives `step`, as when the seed is its own
// successor. Runs of one addition a byte are made at once. The bytes
// between them are stepped as the rules read.
void WalkAlike(ToneState& tone, std::span<std::uint8_t> bytes, Int16 step);
