// The walking regime: Span and Pace change with every byte, so each byte is
// stepped as the rules read, with the draws of half a block made
// beforehand, the balance and the rates in wide words (common/int16.hpp)
// that wrap as they do, and a catch-up of more than two additions counted
// rather than repeated. The tests at the bounds are made only where the
// level can reach a bound. When the seed is its own successor, as an even
// multiplier soon makes it, every draw gives the same step and runs of one
// addition a byte are made at once.
//
// The scratch arrays have static storage (6 KiB): the program is
// single-threaded and never re-enters the oscillator, and a small stack
// must be enough.
#include "tone/walk.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/int16.hpp"
#include "common/run_length.hpp"
#include "tone/step_parts.hpp"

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

// The walking state. Balance, Span and Pace are carried wide, so that
// each of the catch-up's additions and tests costs one instruction; the
// same three in Tone are stale until Narrowed. The level stays narrow in
// Tone, where its low eight bits are the byte as they stand.
struct Walker {
  ToneState Tone;
  Wide16 Balance;
  Wide16 Span;
  Wide16 Pace;
};

Walker Widened(const ToneState& tone) {
  return {tone, Widen(tone.Balance), Widen(tone.Span), Widen(tone.Pace)};
}

ToneState Narrowed(const Walker& w) {
  ToneState tone = w.Tone;
  tone.Balance = Narrow(w.Balance);
  tone.Span = Narrow(w.Span);
  tone.Pace = Narrow(w.Pace);
  return tone;
}

// Catches up and spends; says whether the catch-up made at most two
// additions, so moved the level by at most two units. Most bytes need no
// more than that, so two additions are made as the rules make them, each
// only while the balance is negative; being wide, the sums wrap exactly as
// the rules' additions do. A balance still negative after two is caught up
// from where it started by the counted number of additions.
inline bool CatchUpAndSpend(Walker& w) {
  const Wide16 balance = w.Balance;
  const Wide16 once = IsNegative(balance) ? Add(balance, w.Span) : balance;
  const Wide16 twice = IsNegative(once) ? Add(once, w.Span) : once;
  ToneState& tone = w.Tone;
  if (!IsNegative(twice)) [[likely]] {
    if (IsNegative(balance)) tone.Level = Add(tone.Level, tone.Direction);
    if (IsNegative(once)) tone.Level = Add(tone.Level, tone.Direction);
    w.Balance = Sub(twice, w.Pace);
    return true;
  }
  // Modulo 65,536, k additions are one addition of k times the addend.
  const std::uint32_t additions = CatchUpCount(Narrow(balance), Narrow(w.Span));
  w.Balance = Sub(Add(balance, Mul(w.Span, additions)), w.Pace);
  tone.Level =
      Add(tone.Level, Mul(FromBits(static_cast<std::uint16_t>(additions)), tone.Direction));
  return false;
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

// The integers First, First + Step, First + 2 * Step, ..., exact, with no
// wrapping; and a range of integers.
struct Line {
  int First;
  int Step;
};
struct Range {
  int Lowest;
  int Highest;
};

// How many terms of `line` from the first lie within `range`, up to
// `most`; the first must.
int TermsWithin(Line line, Range range, int most) {
  if (line.Step > 0) return std::min(most, (range.Highest - line.First) / line.Step + 1);
  if (line.Step < 0) return std::min(most, (line.First - range.Lowest) / -line.Step + 1);
  return most;
}

// With every draw alike, Span and Pace move by the same `step` each byte,
// so their difference stays put while neither is replaced; a rate of 1
// with a step of -1 is replaced every time and so stays 1, which counts as
// a step of 0 (`rateStep`, the same for both). While each byte's catch-up
// makes exactly one addition, the balance then moves by that difference,
// Balance + Span by the difference plus the step, and the level by one
// unit a byte: all in straight lines, so how long that lasts follows from
// where each line leaves the range that keeps it so. One addition is made
// exactly when the balance is negative and its sum with Span is 0 or more
// as it wraps: as exact integers, Balance + Span within 0..32,767, or
// within -65,536..-32,769, which wraps to the same. The run keeps the
// balance within -32,768..-1 and Span within the Int16 range, so that
// neither wraps and the exact sum is the one the rules wrap, and Pace on
// its own side of 0, so that it is never replaced, unless it is kept at 1.
// Returns the length of such a run from the walker's state, at most
// 65,536 bytes, more than any call asks for; 0 when the next byte makes no
// single addition.
int OneAdditionRun(const Walker& w, int rateStep) {
  const int balance = Narrow(w.Balance);
  if (balance >= 0) return 0;
  const int span = Narrow(w.Span);
  const int pace = Narrow(w.Pace);
  const int sum = balance + span;
  Range once{0, 32767};
  if (sum < 0) {
    if (sum > -32769) return 0;
    once = {-65536, -32769};
  }
  const int difference = Sub(Narrow(w.Span), Narrow(w.Pace));
  int run = TermsWithin({balance, difference}, {-32768, -1}, 65536);
  run = TermsWithin({sum, difference + rateStep}, once, run);
  run = TermsWithin({span, rateStep}, {-32768, 32767}, run);
  return TermsWithin({pace, rateStep}, pace > 0 ? Range{1, 32767} : Range{-32768, -1}, run);
}

// A walk whose every draw gives `step`: runs of one addition a byte are
// made at once, and the bytes between them stepped as the rules read.
void WalkAlike(Walker& w, std::span<std::uint8_t> bytes, Int16 step) {
  const Wide16 wideStep = Widen(step);
  ToneState& tone = w.Tone;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t room = std::min(bytes.size() - i, BytesClearOfBound(tone, 1));
    const bool spanStays = step == -1 && w.Span == Widen(1);
    const bool paceStays = step == -1 && w.Pace == Widen(1);
    const int run =
        spanStays == paceStays
            ? static_cast<int>(std::min<std::size_t>(
                  room, static_cast<std::size_t>(OneAdditionRun(w, spanStays ? 0 : step))))
            : 0;
    if (run > 0) {
      for (int j = 0; j < run; ++j) {
        tone.Level = Add(tone.Level, tone.Direction);
        bytes[i++] = LowByte(tone.Level);
      }
      const Int16 difference = Sub(Narrow(w.Span), Narrow(w.Pace));
      w.Balance = Widen(Add(Narrow(w.Balance), Mul(static_cast<Int16>(run), difference)));
      // The rates of the run's last byte, which have not wrapped; its walk
      // follows below.
      if (!spanStays) {
        const Wide16 last = Mul(wideStep, static_cast<std::uint32_t>(run - 1));
        w.Span = Add(w.Span, last);
        w.Pace = Add(w.Pace, last);
      }
    } else {
      CatchUpAndSpend(w);
      bytes[i++] = LowByte(tone.Level);
      TurnAtBounds(tone);
    }
    w.Span = Add(w.Span, wideStep);
    if (w.Span == Wide16{}) w.Span = Widen(1);
    w.Pace = Add(w.Pace, wideStep);
    if (w.Pace == Wide16{}) w.Pace = Widen(1);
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
      WalkAlike(w, chunk, WalkStep(random.Seed));
    } else if (DrawSteps(random, 2 * chunk.size()); w.Tone.Direction == 0) {
      HoldWalking(w, chunk);
    } else {
      MoveWalking(w, chunk);
    }
    bytes = bytes.subspan(chunk.size());
  }
  tone = Narrowed(w);
}
