#include "tone/oscillator.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The number of catch-up additions that take a negative balance to 0 or
// more. A positive span climbs to 0; a negative one drives the balance down
// until it wraps past -32,768, which takes at most 32,768 additions. The
// counts are exact divisions of non-negative numbers.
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

// Catches up and spends; says whether the catch-up made at most two
// additions, so moved the level by at most two units.
inline bool CatchUpAndSpend(ToneState& tone) {
  // Most bytes need none, one or two additions. Those are chosen between
  // without a branch, since which of them comes next is hard to predict,
  // and without a multiplication or division, which would lengthen the
  // chain from one byte to the next.
  const std::uint16_t balance = Bits(tone.Balance);
  const std::uint16_t span = Bits(tone.Span);
  const auto once = static_cast<std::uint16_t>(balance + span);
  const auto twice = static_cast<std::uint16_t>(once + span);
  if ((balance & once & twice & 0x8000u) == 0) [[likely]] {
    // Masks, all ones where negative. The second addition is made when
    // both the balance and the balance after one addition are negative;
    // it is formed from the first so that the chain stays short.
    const auto negative = static_cast<std::uint16_t>(0u - (balance >> 15u));
    const auto onceNegative = static_cast<std::uint16_t>(0u - (once >> 15u));
    const auto addedOnce = static_cast<std::uint16_t>(span & negative);
    const auto addedTwice = static_cast<std::uint16_t>(addedOnce & onceNegative);
    const auto spent = static_cast<std::uint16_t>(balance - Bits(tone.Pace));
    tone.Balance = FromBits(static_cast<std::uint16_t>(spent + addedOnce + addedTwice));
    const std::uint16_t direction = Bits(tone.Direction);
    const auto moved =
        static_cast<std::uint16_t>((direction & negative) + (direction & negative & onceNegative));
    tone.Level = FromBits(static_cast<std::uint16_t>(Bits(tone.Level) + moved));
    return true;
  }
  CatchUp(tone, CatchUpCount(tone.Balance, tone.Span));
  tone.Balance = Sub(tone.Balance, tone.Pace);
  return false;
}

// Catches up, spends, turns at a bound, and returns the byte: all of a step
// but the walk.
inline std::uint8_t Move(ToneState& tone) {
  CatchUpAndSpend(tone);
  const std::uint8_t byte = LowByte(tone.Level);

  // The bounds are tested once per byte, after the level has moved, so the
  // level may overshoot a bound by as much as one call moved it.
  TurnAtBounds(tone);
  return byte;
}

// A step of -2..+2 for each; only an exact 0 is replaced, so that neither
// ever becomes 0 and the catch-up always ends.
inline void Walk(ToneState& tone, Int16 spanStep, Int16 paceStep) {
  tone.Span = Add(tone.Span, spanStep);
  if (tone.Span == 0) [[unlikely]]
    tone.Span = 1;
  tone.Pace = Add(tone.Pace, paceStep);
  if (tone.Pace == 0) [[unlikely]]
    tone.Pace = 1;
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
// over any number of bytes, with that many times the pace.
struct SteadyRule {
  int Span;
  int Rest;
  Int16 Move;  // the whole units, in the direction of travel
  Int16 MoveOneMore;
};

SteadyRule RuleFor(int cost, int span, Int16 direction) {
  const Int16 move = Mul(FromBits(static_cast<std::uint16_t>(cost / span)), direction);
  return {span, cost % span, move, Add(move, direction)};
}

// One byte, or one lane's jump, by `rule`. Both outcomes are formed and
// one is chosen, rather than branched to: the pattern of carries is
// regular but too long to predict.
inline Int16 Advance(const SteadyRule& rule, int& unspent, Int16 level) {
  const bool carry = unspent < rule.Rest;
  const int kept = unspent - rule.Rest;
  unspent = carry ? kept + rule.Span : kept;
  return Add(level, carry ? rule.MoveOneMore : rule.Move);
}

constexpr std::size_t SteadyLanes = 16;
constexpr std::size_t SteadyChunk = 1020;

// Bytes that cannot take the level past a bound. Past the first
// SteadyLanes of them, each byte follows from the one SteadyLanes before
// it by the rule for SteadyLanes bytes, so that the bytes are made side by
// side rather than one after another.
void StepClear(std::span<std::uint8_t> bytes, int& unspent, Int16& level, int pace, int span,
               Int16 direction) {
  const SteadyRule one = RuleFor(pace, span, direction);
  const SteadyRule jump = RuleFor(static_cast<int>(SteadyLanes) * pace, span, direction);
  std::array<int, SteadyChunk> unspentAt;
  std::array<Int16, SteadyChunk> levelAt;
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), SteadyChunk);
    const std::size_t first = std::min(count, SteadyLanes);
    for (std::size_t i = 0; i < first; ++i) {
      level = Advance(one, unspent, level);
      unspentAt[i] = unspent;
      levelAt[i] = level;
    }
    for (std::size_t i = first; i < count; ++i) {
      int lane = unspentAt[i - SteadyLanes];
      levelAt[i] = Advance(jump, lane, levelAt[i - SteadyLanes]);
      unspentAt[i] = lane;
    }
    std::transform(levelAt.begin(), levelAt.begin() + static_cast<std::ptrdiff_t>(count),
                   bytes.begin(), LowByte);
    unspent = unspentAt[count - 1];
    level = levelAt[count - 1];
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
  int unspent = tone.Balance + pace;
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
// the balance after n bytes has a closed form. Before the j-th spend the
// balance has been refilled just often enough to be 0 or more, so by the
// end it has taken max(0, ceil(((n - 1) * Pace - Balance) / Span)) refills.
void HoldSteadily(ToneState& tone, std::span<std::uint8_t> bytes) {
  // A block's worth of bytes keeps every term within 32 bits, so no 64-bit
  // division is needed (a 16-bit target has none without a support library).
  const auto count = static_cast<std::int32_t>(bytes.size());
  const std::int32_t span = tone.Span;
  const std::int32_t pace = tone.Pace;
  const std::int32_t balance = tone.Balance;
  const std::int32_t owed = (count - 1) * pace - balance;
  const std::int32_t refills = owed > 0 ? (owed + span - 1) / span : 0;
  tone.Balance = static_cast<Int16>(balance - count * pace + refills * span);
  std::fill(bytes.begin(), bytes.end(), LowByte(tone.Level));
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
      bytes[done++] = Move(tone);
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

constexpr std::size_t WalkChunk = 1020;  // bytes whose draws are made at once
constexpr std::size_t Lanes = 16;        // two vectors of 16-bit seeds

// Fills `steps` with the walk's steps, Draw(5) - 2 as 16-bit patterns, of
// as many draws in order. Lanes draws in a row map the seed x to
// x * jumpMultiplier + jumpIncrement modulo 65,536, so each seed follows
// from the one Lanes places before it, and Lanes of them are made side by
// side instead of one after another.
void DrawSteps(RandomSource& random, std::span<std::uint16_t> steps) {
  const std::uint32_t multiplier = Bits(random.Multiplier);
  const std::uint32_t increment = Bits(random.Increment);
  std::uint32_t seed = Bits(random.Seed);
  std::uint32_t jumpMultiplier = 1;
  std::uint32_t jumpIncrement = 0;
  for (std::size_t i = 0; i < Lanes; ++i) {
    seed = (seed * multiplier + increment) & 0xFFFFu;
    if (i < steps.size()) steps[i] = static_cast<std::uint16_t>(seed);
    jumpMultiplier = (jumpMultiplier * multiplier) & 0xFFFFu;
    jumpIncrement = (jumpIncrement * multiplier + increment) & 0xFFFFu;
  }
  for (std::size_t i = Lanes; i < steps.size(); ++i) {
    steps[i] = static_cast<std::uint16_t>(steps[i - Lanes] * jumpMultiplier + jumpIncrement);
  }
  random.Seed = FromBits(steps.back());
  std::transform(steps.begin(), steps.end(), steps.begin(), [](std::uint16_t drawn) {
    return static_cast<std::uint16_t>((drawn ^ 0x8000u) % 5u + 0xFFFEu);
  });
}

void StepWalking(ToneState& state, RandomSource& random, std::span<std::uint8_t> bytes) {
  ToneState tone = state;
  std::array<std::uint16_t, 2 * WalkChunk> steps;
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), WalkChunk);
    DrawSteps(random, std::span(steps).first(2 * count));
    if (tone.Direction == 0) {
      // Held, the level never moves and never turns.
      for (std::size_t i = 0; i < count; ++i) {
        CatchUpAndSpend(tone);
        Walk(tone, FromBits(steps[2 * i]), FromBits(steps[2 * i + 1]));
      }
      std::fill_n(bytes.begin(), count, LowByte(tone.Level));
    } else {
      std::size_t i = 0;
      while (i < count) {
        // While the level is further from the bound it heads for than two
        // units a byte, only a longer catch-up can take it past, and the
        // tests at the bounds wait for one.
        const std::size_t clear = i + std::min(count - i, BytesClearOfBound(tone, 2));
        bool turnDue = false;
        while (i < clear && !turnDue) {
          turnDue = !CatchUpAndSpend(tone);
          bytes[i] = LowByte(tone.Level);
          Walk(tone, FromBits(steps[2 * i]), FromBits(steps[2 * i + 1]));
          ++i;
        }
        if (turnDue) {
          TurnAtBounds(tone);
        } else if (i < count) {
          bytes[i] = Move(tone);
          Walk(tone, FromBits(steps[2 * i]), FromBits(steps[2 * i + 1]));
          ++i;
        }
      }
    }
    bytes = bytes.subspan(count);
  }
  state = tone;
}

}  // namespace

std::uint8_t StepByte(ToneState& tone, RandomSource& random) {
  const std::uint8_t byte = Move(tone);
  if (!tone.Steady) {
    const auto spanStep = static_cast<Int16>(Draw(random, 5) - 2);
    const auto paceStep = static_cast<Int16>(Draw(random, 5) - 2);
    Walk(tone, spanStep, paceStep);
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
    while (done < bytes.size() && !SpendsFromLessThanSpan(local)) bytes[done++] = Move(local);
    StepSteadily(local, bytes.subspan(done));
  }
  tone = local;
  random = source;
}
