// SPDX-License-Identifier: MIT
// The two parts of the run that write: the header, then the blocks. Each
// ends the run through the one end path at the byte whose write stopped it.
#pragma once

#include "app/output_stream.hpp"
#include "tone/oscillator.hpp"
#include "tone/random_source.hpp"

// Writes the 44 header bytes one at a time, each followed by its test.
void WriteHeader(OutputStream& out);

// Generates and writes all 16,384 blocks, with the events after each.
void WriteBlocks(OutputStream& out, ToneState& tone, RandomSource& random);
