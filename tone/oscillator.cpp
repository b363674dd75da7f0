// The oscillator in two forms. StepByte is the step exactly as its rules
// read, one catch-up addition at a time: the form that the tests hold the
// other to. StepBytes makes a whole run of bytes at once and is what the
// program uses. It picks one of four regimes by the state at the start of
// the run; the choice holds for the whole run, because what it rests on
// (Steady and, while steady, Span, Pace and Direction) changes only between
// blocks:
//
// - Walking (Steady false): Span and Pace change with every byte, so each
//   byte is stepped as the rules read, with the draws of a whole chunk made
//   beforehand, the balance and the rates in wide words (common/int16.hpp)
//   that wrap as they do, and a catch-up of more than two additions counted
//   rather than repeated. The tests at the bounds are made only where the
//   level can reach a bound. Once the seed is its own successor, every
//   draw is the same, nothing is drawn, and runs of bytes that each make
//   one catch-up addition are made at once.
// - Steady, Span or Pace negative: a byte that starts with the balance 0 or
//   more has no catch-up, so the level and the byte stay as they are until
//   the balance turns negative; such runs are filled at once, the balance
//   spent for all of them in one multiplication, and the few bytes that
//   catch up are stepped singly.
// - Steady and held (Direction 0), Span and Pace positive: the byte never
//   changes, and the balance at the end has a closed form, since each
//   catch-up stops as soon as the balance is 0 or more.
// - Steady and moving, Span and Pace positive: once the balance before a
//   spend is within 0..Span-1 it stays there, and how far each byte moves
//   the level follows from it by one fixed rule, so the bytes are made side
//   by side. The bytes before that are stepped singly.
//
// Scratch arrays have static storage, 10 KiB in all: the program is
// single-threaded and never re-enters the oscillator, and a small stack
// must be enough. What
// the oscillator puts on the stack is a few locals in each of at most four
// nested calls.
#include "tone/oscillator.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/run_length.hpp"

namespace {

// The number of catch-up additions that take a negative balance to 0 or
// more. A positive span climbs to 0: ceil(-balance / span) additions. A
// negative one drives the balance down until it wraps past -32,768, which
// the addition that takes it below -32,768 does: (balance + 32,768) / -span
// of them stay at -32,768 or above, and one more wraps. Both divisions are
// of non-negative 32-bit numbers, and both counts are 1..32,768.
std::uint16_t CatchUpCount(int balance, int span) {
  if (span > 0) return static_cast<std::uint16_t>((span - 1 - balance) / span);
  if (span < 0) return static_cast<std::uint16_t>((balance + 32768) / -span + 1);
  return 0;  // never: Span is never 0, or the catch-up would not end
}

// Turns the level round once it is strictly past a bound. The second test
// sees the outcome of the first.
inline void TurnAtBounds(ToneState& tone) {
  if (tone.Direction == 1 && tone.Level > tone.UpperBound) tone.Direction = -1;
  if (tone.Direction == -1 && tone.Level < tone.LowerBound) tone.Direction = 1;
}

// Makes `additions` catch-up additions at once. Modulo 65,536, k additions
// of Span and of Direction are one addition of k times each.
inline void CatchUp(ToneState& tone, std::uint16_t additions) {
  const Int16 times = FromBits(additions);
  tone.Balance = Add(tone.Balance, Mul(times, tone.Span));
  tone.Level = Add(tone.Level, Mul(times, tone.Direction));
}

// One steady step: catches up, spends, turns at a bound, and returns the
// byte. The catch-up is counted, not repeated.
inline std::uint8_t MoveAndTurn(ToneState& tone) {
  if (tone.Balance < 0) CatchUp(tone, CatchUpCount(tone.Balance, tone.Span));
  tone.Balance = Sub(tone.Balance, tone.Pace);
  const std::uint8_t byte = LowByte(tone.Level);

  // The bounds are tested once per byte, after the level has moved, so the
  // level may overshoot a bound by as much as one call moved it.
  TurnAtBounds(tone);
  return byte;
}

// How many bytes, each moving the level by at most `most` units, it takes
// before the level could pass the bound it is heading for. Until then the
// tests at the bounds cannot fire.
std::size_t BytesClearOfBound(const ToneState& tone, int most) {
  int room = 0;
  if (tone.Direction == 1) {
    room = tone.UpperBound - tone.Level;
  } else if (tone.Direction == -1) {
    room = tone.Level - tone.LowerBound;
  } else {
    return SIZE_MAX;
  }
  return room > 0 ? static_cast<std::size_t>(room / most) : 0;
}

// Steady, with Span and Pace positive, the level's movement repeats: each
// byte costs Pace = whole * Span + rest, so it moves `whole` units, or one
// more when what is left of the balance before spending (`unspent`) is
// under `rest`; what is left stays within 0..Span-1. So does the movement
// over any number of bytes, with that many times the pace. Everything
// here fits an Int16: Span is 1..32,767 and Rest and `unspent` are below
// it, and the level wraps as the catch-up's additions would.
struct SteadyRule {
  Int16 Span;
  Int16 Rest;
  Int16 Whole;  // the whole units, in the direction of travel
  Int16 WholeAndOne;
};

SteadyRule RuleFor(int cost, int span, Int16 direction) {
  const Int16 whole = Mul(FromBits(static_cast<std::uint16_t>(cost / span)), direction);
  return {static_cast<Int16>(span), static_cast<Int16>(cost % span), whole, Add(whole, direction)};
}

// One byte, or one lane's jump, by `rule`. Both outcomes are formed and
// one is chosen, rather than branched to: the pattern of carries is
// regular but too long to predict.
inline Int16 Advance(const SteadyRule& rule, Int16& unspent, Int16 level) {
  const bool carry = unspent < rule.Rest;
  const auto kept = static_cast<Int16>(unspent - rule.Rest);
  unspent = carry ? static_cast<Int16>(kept + rule.Span) : kept;
  return Add(level, carry ? rule.WholeAndOne : rule.Whole);
}

constexpr std::size_t SteadyLanes = 16;
constexpr std::size_t SteadyChunk = BlockLength;

std::array<Int16, SteadyChunk> UnspentAt;
std::array<Int16, SteadyChunk> LevelAt;

// Bytes that cannot take the level past a bound. Past the first
// SteadyLanes of them, each byte follows from the one SteadyLanes before
// it by the rule for SteadyLanes bytes, so that the bytes are made side by
// side rather than one after another.
void StepClear(std::span<std::uint8_t> bytes, Int16& unspent, Int16& level, int pace, int span,
               Int16 direction) {
  const SteadyRule one = RuleFor(pace, span, direction);
  const SteadyRule jump = RuleFor(static_cast<int>(SteadyLanes) * pace, span, direction);
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), SteadyChunk);
    const std::size_t first = std::min(count, SteadyLanes);
    for (std::size_t i = 0; i < first; ++i) {
      level = Advance(one, unspent, level);
      UnspentAt[i] = unspent;
      LevelAt[i] = level;
    }
    for (std::size_t i = first; i < count; ++i) {
      Int16 lane = UnspentAt[i - SteadyLanes];
      LevelAt[i] = Advance(jump, lane, LevelAt[i - SteadyLanes]);
      UnspentAt[i] = lane;
    }
    std::transform(LevelAt.begin(), LevelAt.begin() + static_cast<std::ptrdiff_t>(count),
                   bytes.begin(), [](Int16 level) { return LowByte(level); });
    unspent = UnspentAt[count - 1];
    level = LevelAt[count - 1];
    bytes = bytes.subspan(count);
  }
}

// Every byte of a steady run with Span and Pace positive. The balance
// must start within the rule's range; the tests at the bounds are made
// only where the level could reach one.
void StepSteadily(ToneState& state, std::span<std::uint8_t> bytes) {
  ToneState tone = state;
  const int span = tone.Span;
  const int pace = tone.Pace;
  const int most = pace / span + 1;
  auto unspent = static_cast<Int16>(tone.Balance + pace);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t clear = std::min(bytes.size() - done, BytesClearOfBound(tone, most));
    StepClear(bytes.subspan(done, clear), unspent, tone.Level, pace, span, tone.Direction);
    done += clear;
    if (done < bytes.size()) {
      tone.Level = Advance(RuleFor(pace, span, tone.Direction), unspent, tone.Level);
      bytes[done++] = LowByte(tone.Level);
      TurnAtBounds(tone);
    }
  }
  tone.Balance = static_cast<Int16>(unspent - pace);
  state = tone;
}

// Steady and held, with Span and Pace positive: the byte never changes, and
// the balance after n bytes has a closed form. Before the j-th spend
// (counting from 0) the balance has been refilled just often enough to be 0
// or more, max(0, ceil((j * Pace - Balance) / Span)) times, which grows
// with j; so by the last spend it has taken R = max(0, ceil(((n - 1) * Pace
// - Balance) / Span)) refills, and ends at Balance - n * Pace + R * Span.
// That fits an Int16: with no refill the balance only fell, from at most
// 32,767 by n spends that each left it 0 or more before they were made, so
// it ends at -Pace or above; after a refill it was within 0..Span-1 before
// the last spend, so it ends within -Pace..Span-1-Pace. Both Span and Pace
// are 1..32,767. At most BlockLength bytes are taken at a time, so that
// every term fits 32 bits; there must be at least one, or the count of
// refills would not be 0.
void HoldSteadily(ToneState& tone, std::span<std::uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), LowByte(tone.Level));
  const int span = tone.Span;
  const int pace = tone.Pace;
  while (!bytes.empty()) {
    const auto count = static_cast<int>(std::min<std::size_t>(bytes.size(), BlockLength));
    const int owed = (count - 1) * pace - tone.Balance;
    const int refills = owed > 0 ? (owed + span - 1) / span : 0;
    tone.Balance = static_cast<Int16>(tone.Balance - count * pace + refills * span);
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

// Steady, with Span or Pace negative, the balance mostly drifts without a
// catch-up: a negative pace raises it until it wraps, a negative span
// refills it high enough for many spends. A byte that leaves the balance 0
// or more is followed by no catch-up, so the level and the byte stay as
// they are, for as many bytes as the balance takes to turn negative.
void StepInRuns(ToneState& tone, std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (tone.Balance < 0) {
      bytes[done++] = MoveAndTurn(tone);
      continue;
    }
    const int balance = tone.Balance;
    const int pace = tone.Pace;
    // Spends until the balance is below 0, or wraps past 32,767.
    std::size_t spends = SIZE_MAX;
    if (pace > 0) spends = static_cast<std::size_t>(balance / pace) + 1;
    if (pace < 0) spends = static_cast<std::size_t>((32767 - balance) / -pace) + 1;
    const std::size_t run = std::min(bytes.size() - done, spends);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), run, LowByte(tone.Level));
    done += run;
    // The spends wrap as one, and with the level unmoved the tests at the
    // bounds give the same outcome each time they are made.
    tone.Balance = Sub(tone.Balance, Mul(FromBits(static_cast<std::uint16_t>(run)), tone.Pace));
    TurnAtBounds(tone);
  }
}

// Whether the balance, before the next spend, is within 0..Span-1.
bool SpendsFromLessThanSpan(const ToneState& tone) {
  const int unspent = tone.Balance + tone.Pace;
  return unspent >= 0 && unspent < tone.Span;
}

// Bytes whose draws are made at once: half a block, so that the seeds and
// the steps take 6 KiB; a whole block would save under 1% of the walk's
// work and take twice that.
constexpr std::size_t WalkChunk = BlockLength / 2;
constexpr std::size_t DrawLanes = 16;  // seeds made side by side

std::array<Int16, 2 * WalkChunk> Seeds;
std::array<Wide16, 2 * WalkChunk> Steps;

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
  std::transform(seeds.begin(), seeds.end(), Steps.begin(), [](Int16 drawn) {
    return Widen(Sub(static_cast<Int16>(Shifted(drawn) % 5u), 2));
  });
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

void StepWalking(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes) {
  Walker w = Widened(tone);
  while (!bytes.empty()) {
    const std::span<std::uint8_t> chunk = bytes.first(std::min(bytes.size(), WalkChunk));
    if (NextSeed(random, random.Seed) == random.Seed) {
      // The seed is its own successor, as an even multiplier soon makes
      // it: every draw gives the same step, and none need be made.
      WalkAlike(w, chunk, Sub(static_cast<Int16>(Shifted(random.Seed) % 5u), 2));
    } else if (DrawSteps(random, 2 * chunk.size()); w.Tone.Direction == 0) {
      HoldWalking(w, chunk);
    } else {
      MoveWalking(w, chunk);
    }
    bytes = bytes.subspan(chunk.size());
  }
  tone = Narrowed(w);
}

}  // namespace

std::uint8_t StepByte(ToneState& tone, RandomSource& random) {
  while (tone.Balance < 0) {
    tone.Balance = Add(tone.Balance, tone.Span);
    tone.Level = Add(tone.Level, tone.Direction);
  }
  tone.Balance = Sub(tone.Balance, tone.Pace);
  const std::uint8_t byte = LowByte(tone.Level);

  if (tone.Direction == 1 && tone.Level > tone.UpperBound) tone.Direction = -1;
  if (tone.Direction == -1 && tone.Level < tone.LowerBound) tone.Direction = 1;

  if (!tone.Steady) {
    tone.Span = Add(tone.Span, Sub(Draw(random, 5), 2));
    if (tone.Span == 0) tone.Span = 1;
    tone.Pace = Add(tone.Pace, Sub(Draw(random, 5), 2));
    if (tone.Pace == 0) tone.Pace = 1;
  }
  return byte;
}

void StepBytes(ToneState& tone, RandomSource& random, std::span<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // Copies, so that the compiler need not assume that storing a byte
  // changed the state.
  ToneState local = tone;
  RandomSource source = random;
  if (!local.Steady) {
    StepWalking(local, source, bytes);
  } else if (local.Span < 0 || local.Pace < 0) {
    StepInRuns(local, bytes);
  } else if (local.Direction == 0) {
    HoldSteadily(local, bytes);
  } else {
    // A balance left high by a negative pace, or by an earlier walk, is
    // first spent down byte by byte.
    std::size_t done = 0;
    while (done < bytes.size() && !SpendsFromLessThanSpan(local))
      bytes[done++] = MoveAndTurn(local);
    StepSteadily(local, bytes.subspan(done));
  }
  tone = local;
  random = source;
}
