// The oscillator in two forms. StepByte is the step exactly as its rules
// read, one catch-up addition at a time: the form that the tests hold the
// other to. StepBytes makes a whole run of bytes at once and is what the
// program uses. It picks one of four regimes by the state at the start of
// the run; the choice holds for the whole run, because what it rests on
// (Steady and, while steady, Span, Pace and Direction) changes only between
// blocks:
//
// - Walking (Steady false): Span and Pace change with every byte; each
//   byte is stepped as the rules read, with the draws made beforehand
//   (tone/walk.cpp, which says more).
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
// The steady lanes' scratch arrays have static storage (4 KiB; the walk's
// are in tone/walk.cpp): the program is single-threaded and never
// re-enters the oscillator, and a small stack must be enough. What the
// oscillator puts on the stack is a few locals in each of at most four
// nested calls.
#include "tone/oscillator.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/run_length.hpp"
#include "tone/step_parts.hpp"
#include "tone/walk.hpp"

namespace {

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
  // Within the rule's range, 0..Span-1, so it fits an Int16 as it is.
  Int16 unspent = Add(tone.Balance, tone.Pace);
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
  tone.Balance = Sub(unspent, tone.Pace);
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
    if (done < bytes.size()) StepSteadily(local, bytes.subspan(done));
  }
  tone = local;
  random = source;
}
