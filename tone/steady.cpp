// SPDX-License-Identifier: MIT
// The steady regimes. Moving, with Span and Pace positive, the rule's
// carries repeat with a period of at most Span bytes. Past the first
// period, each byte is the one a period before it plus a fixed number.
// Four such bytes are made at once in one 32-bit word, which needs no
// vector unit. The tests at the bounds are made only where the level
// could reach one.
#include "tone/steady.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>

#include "common/int16.hpp"
#include "common/run_length.hpp"
#include "tone/step_rules.hpp"

// The system's own header, named alone: the build puts its folder on the
// include path. It is platform/dos/os_table.hpp on MS-DOS and
// platform/hosted/os_table.hpp on every other system (platform/platform.hpp).
#include "os_table.hpp"

namespace {

// `unspent` is the balance as the previous byte's catch-up left it, before
// that byte's spend: Balance + Pace, as the state holds them between
// bytes.
//
// Steady, with Span and Pace positive, the level's movement repeats. Each
// byte costs Pace = whole * Span + rest. So it moves `whole` units, or
// one more, a carry, when `unspent` is under `rest`. Once `unspent` is
// within 0..Span-1, it stays there: this is the steady rule. The rule
// also gives the movement over any number of bytes, with that many times
// the pace. Everything here fits an Int16. Span is 1..32,767, and Rest and
// `unspent` are below it. The level wraps as the catch-up's additions
// would.
//
// For example, Span 17 and Pace 3, as the run starts: Whole is 0 and Rest
// 3. From `unspent` 3, the bytes leave it 0, 14, 11, 8, 5, 2, 16. The
// bytes that leave 14 and 16 carry, since each follows one under 3. The
// level moves one unit at each carry, and none at the other bytes.
struct SteadyRule {
  Int16 Span;
  Int16 Rest;
  Int16 Whole;  // the whole units, in the direction of travel
  Int16 WholeAndOne;
};

// `unspent` of a state, exact in an int.
inline int Unspent(const ToneState& tone) { return tone.Balance + tone.Pace; }

inline SteadyRule RuleFor(int cost, int span, Int16 direction) {
  const Int16 whole = Mul(FromBits(static_cast<std::uint16_t>(cost / span)), direction);
  return {static_cast<Int16>(span), static_cast<Int16>(cost % span), whole, Add(whole, direction)};
}

// One byte by `rule`. Or, by the rule for n times the pace, the level and
// `unspent` after n bytes. Both outcomes are formed and one is chosen,
// rather than branched to. The pattern of carries is regular, but too
// long to predict.
inline Int16 Advance(const SteadyRule& rule, Int16& unspent, Int16 level) {
  const bool carry = unspent < rule.Rest;
  const auto kept = static_cast<Int16>(unspent - rule.Rest);
  unspent = carry ? static_cast<Int16>(kept + rule.Span) : kept;
  return Add(level, carry ? rule.WholeAndOne : rule.Whole);
}

// Adds `add` to each of the four bytes of `word` modulo 256, with no
// carry from one byte into the next. The low seven bits of two bytes sum
// to at most 254, within their byte. Each top bit is then the exclusive or
// of the two top bits and the carry into it.
inline std::uint32_t AddToEachByte(std::uint32_t word, std::uint32_t add) {
  return ((word & 0x7F7F7F7Fu) + (add & 0x7F7F7F7Fu)) ^ ((word ^ add) & 0x80808080u);
}

// How a byte follows from one before it: the byte `Back` bytes before,
// plus the low eight bits of Add. Add holds them in each of its four
// bytes.
struct Repeat {
  std::size_t Back;
  std::uint32_t Add;
};

// The four bytes from `at`, each by `repeat`.
inline void MakeWord(std::span<std::uint8_t> bytes, std::size_t at, Repeat repeat) {
  std::uint32_t word = 0;
  std::memcpy(&word, &bytes[at - repeat.Back], 4);
  word = AddToEachByte(word, repeat.Add);
  std::memcpy(&bytes[at], &word, 4);
}

// The words from `at` on, one for each of `Word`, in order.
template <std::size_t... Word>
inline void MakeWords(std::span<std::uint8_t> bytes, std::size_t at, Repeat repeat,
                      std::index_sequence<Word...> /*words*/) {
  (MakeWord(bytes, at + 4 * Word, repeat), ...);
}

// Bytes that cannot take the level past a bound. Each byte leaves
// `unspent` Rest less, or Rest - Span less with a carry. So after Span /
// gcd(Rest, Span) bytes, the period, it is back where it started. It has
// then carried Rest / gcd times. The level has moved by a fixed number of
// units, the same from every byte on. So a byte is the one `back` bytes
// before it, plus the low eight bits of the units that `back` bytes move.
// `back` is a whole number of periods, and at least 4, for a word's four
// bytes at once.
//
// With Span 17 and Pace 3, gcd(3, 17) is 1. So `unspent` is back where it
// started after 17 bytes, having carried 3 times: every byte is the one
// 17 bytes before it plus 3.
void StepClear(std::span<std::uint8_t> bytes, Int16& unspent, Int16& level, int pace, int span,
               Int16 direction) {
  const std::size_t count = bytes.size();
  if (count == 0) return;
  const SteadyRule one = RuleFor(pace, span, direction);
  const auto period = static_cast<std::size_t>(span / std::gcd(one.Rest, span));
  // The least multiple of the period that is at least 4.
  const std::size_t back = period * ((4 + period - 1) / period);
  const std::size_t first = back < count ? back : count;
  Int16 at = level;
  Int16 left = unspent;
  for (std::size_t i = 0; i < first; ++i) {
    at = Advance(one, left, at);
    bytes[i] = LowByte(at);
  }
  if (first < count) {
    // The units that `back` bytes move, in the direction of travel, as a
    // byte in each of the four bytes of a word.
    const SteadyRule backRule = RuleFor(static_cast<int>(back) * pace, span, direction);
    const std::uint8_t moved = LowByte(backRule.Whole);
    const Repeat repeat{back, std::uint32_t{moved} * 0x01010101u};
    std::size_t i = back;
    // Several words a round, for fewer rounds, as many as the system's
    // (os_table.hpp). Each word is read after the one before it is
    // written, since it may follow from it.
    constexpr std::size_t RoundBytes = 4 * OsSteadyWords;
    for (; i + RoundBytes <= count; i += RoundBytes) {
      MakeWords(bytes, i, repeat, std::make_index_sequence<OsSteadyWords>{});
    }
    for (; i + 4 <= count; i += 4) MakeWord(bytes, i, repeat);
    for (; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(bytes[i - back] + moved);
  }
  // The state after all of them, by the rule for that many bytes.
  level = Advance(RuleFor(static_cast<int>(count) * pace, span, direction), unspent, level);
}

// Steady and moving, with Span and Pace positive, and the steady rule
// holding from the start.
void MoveSteadily(ToneState& state, std::span<std::uint8_t> bytes) {
  ToneState tone = state;
  const int span = tone.Span;
  const int pace = tone.Pace;
  const int most = pace / span + 1;
  // Within 0..Span-1, so it fits an Int16 as it is.
  auto unspent = static_cast<Int16>(Unspent(tone));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // At most a block at a time, so that the pace of all of them fits in
    // 32 bits.
    const std::size_t clear =
        std::min({bytes.size() - done, BytesClearOfBound(tone, most), std::size_t{BlockLength}});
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

// Steady and held, with Span and Pace positive: the byte never changes.
// A catch-up stops at the first refill that leaves the balance 0 or more.
// So by the last of n spends, it has made the fewest R refills with
// Balance - (n - 1) * Pace + R * Span >= 0. The balance ends at Balance -
// n * Pace + R * Span. That is within -Pace..Span-1-Pace after a refill,
// and -Pace..32,767 - Pace without one, so an Int16. A block at a time
// keeps every term within 32 bits.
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
// catch-up. A negative pace raises it until it wraps. A negative span
// refills it high enough for many spends. A byte that leaves the balance
// 0 or more is followed by no catch-up. So the level and the byte stay as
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
    // The spends wrap as one. With the level unmoved, the tests at the
    // bounds give the same outcome each time they are made.
    tone.Balance = Sub(tone.Balance, Mul(FromBits(static_cast<std::uint16_t>(run)), tone.Pace));
    TurnAtBounds(tone);
  }
}

// Whether the steady rule holds: `unspent` within 0..Span-1.
bool SteadyRuleHolds(const ToneState& tone) {
  const int unspent = Unspent(tone);
  return unspent >= 0 && unspent < tone.Span;
}

}  // namespace

void StepSteadily(ToneState& tone, std::span<std::uint8_t> bytes) {
  if (tone.Span < 0 || tone.Pace < 0) {
    StepInRuns(tone, bytes);
  } else if (tone.Direction == 0) {
    HoldSteadily(tone, bytes);
  } else {
    // A balance left high by a negative pace, or by an earlier walk, is
    // first spent down byte by byte.
    std::size_t done = 0;
    while (done < bytes.size() && !SteadyRuleHolds(tone)) bytes[done++] = MoveAndTurn(tone);
    if (done < bytes.size()) MoveSteadily(tone, bytes.subspan(done));
  }
}
