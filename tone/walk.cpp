// The walking regime with lanes of independent work: Span and Pace change
// with every byte, so each byte is stepped as the rules read, with the
// draws of half a block made beforehand, DrawLanes of them side by side,
// the balance and the rates in wide words (common/int16.hpp) that wrap as
// they do, and a catch-up of more than two additions counted rather than
// repeated. The tests at the bounds are made only where the level can
// reach a bound. When the seed is its own successor, as an even
// multiplier soon makes it, the walk is the one of tone/walker.hpp.
#include "tone/walk.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/int16.hpp"
#include "common/run_length.hpp"
#include "tone/step_parts.hpp"
#include "tone/walker.hpp"

namespace {

// Bytes whose draws are made at once: half a block, so that the seeds and
// the steps take 6 KiB; a whole block would save under 1% of the walk's
// work and take twice that.
constexpr std::size_t WalkChunk = BlockLength / 2;
constexpr std::size_t DrawLanes = 16;  // seeds made side by side

std::array<Int16, 2 * WalkChunk> Seeds;
std::array<Wide16, 2 * WalkChunk> Steps;

// The step of -2..+2 that the draw leaving `seed` gives the walk.
inline Int16 WalkStep(Int16 seed) { return Sub(DrawnFrom(seed, 5), 2); }

// Fills Steps with the walk's steps, Draw(5) - 2, of `count` draws in
// order; there must be at least one. DrawLanes draws in a row map the seed
// x to x * jump.Multiplier + jump.Increment, so each seed follows from the
// one DrawLanes places before it, and DrawLanes of them are made side by
// side instead of one after another.
void DrawSteps(RandomSource& random, std::size_t count) {
  const std::span<Int16> seeds = std::span(Seeds).first(count);
  RandomSource jump{0, 1, 0};
  Int16 seed = random.Seed;
  for (std::size_t i = 0; i < DrawLanes; ++i) {
    seed = NextSeed(random, seed);
    if (i < count) seeds[i] = seed;
    jump.Multiplier = Mul(jump.Multiplier, random.Multiplier);
    jump.Increment = NextSeed(random, jump.Increment);
  }
  for (std::size_t i = DrawLanes; i < count; ++i) seeds[i] = NextSeed(jump, seeds[i - DrawLanes]);
  random.Seed = seeds.back();
  std::transform(seeds.begin(), seeds.end(), Steps.begin(),
                 [](Int16 drawn) { return Widen(WalkStep(drawn)); });
}

// The walk after byte i: a step of -2..+2 for each of Span and Pace; only
// an exact 0 is replaced, so that neither ever becomes 0 and the catch-up
// always ends.
inline void Walk(Walker& w, std::size_t i) {
  w.Span = Add(w.Span, Steps[2 * i]);
  if (w.Span == Wide16{}) [[unlikely]]
    w.Span = Widen(1);
  w.Pace = Add(w.Pace, Steps[2 * i + 1]);
  if (w.Pace == Wide16{}) [[unlikely]]
    w.Pace = Widen(1);
}

// Walking and held, the level never moves and never turns.
void HoldWalking(Walker& w, std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    CatchUpAndSpend(w);
    Walk(w, i);
  }
  std::fill(bytes.begin(), bytes.end(), LowByte(w.Tone.Level));
}

// Walking and moving. While the level is further from the bound it heads
// for than two units a byte, only a longer catch-up can take it past, so
// the tests at the bounds wait for one. The byte that made it has had its
// walk before its tests: harmless, since the walk changes only Span and
// Pace, and the tests read neither.
void MoveWalking(Walker& w, std::span<std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t clear = i + std::min(bytes.size() - i, BytesClearOfBound(w.Tone, 2));
    for (; i < clear; ++i) {
      if (!CatchUpAndSpend(w)) break;
      bytes[i] = LowByte(w.Tone.Level);
      Walk(w, i);
    }
    if (i == bytes.size()) break;
    // Byte i has made a longer catch-up, or may take the level past.
    if (i == clear) CatchUpAndSpend(w);
    bytes[i] = LowByte(w.Tone.Level);
    Walk(w, i);
    ++i;
    TurnAtBounds(w.Tone);
  }
}

}  // namespace

void StepWalking(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes) {
  Walker w = Widened(tone);
  while (!bytes.empty()) {
    const std::span<std::uint8_t> chunk = bytes.first(std::min(bytes.size(), WalkChunk));
    if (NextSeed(random, random.Seed) == random.Seed) {
      // The seed is its own successor, as an even multiplier soon makes
      // it: every draw gives the same step, and none need be made.
      // On a copy: were the walker's own address to leave this function,
      // the compiler would have to assume that storing a byte changed it.
      Walker alike = w;
      WalkAlike(alike, chunk, WalkStep(random.Seed));
      w = alike;
    } else if (DrawSteps(random, 2 * chunk.size()); w.Tone.Direction == 0) {
      HoldWalking(w, chunk);
    } else {
      MoveWalking(w, chunk);
    }
    bytes = bytes.subspan(chunk.size());
  }
  tone = Narrowed(w);
}
