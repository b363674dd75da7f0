// The oscillator in two forms. StepByte is the step exactly as its rules
// read, one catch-up addition at a time: the form that the tests hold the
// other to. StepBytes makes a whole run of bytes at once and is what the
// program uses. It picks one of four regimes by the state at the start of
// the run; the choice holds for the whole run, because what it rests on
// (Steady and, while steady, Span, Pace and Direction) changes only between
// blocks:
//
// - Walking (Steady false): Span and Pace change with every byte
//   (StepWalking).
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
//   the level follows from it by one fixed rule (StepSteadily). The bytes
//   before that are stepped singly.
//
// Each regime has one form for every system, one byte after another: a
// 386 has no vector unit to run lanes of independent work side by side,
// and on a host the walk's tables (tone/draw_pairs.hpp) gain more than
// lanes did.
#include "tone/oscillator.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/run_length.hpp"
#include "tone/steady.hpp"
#include "tone/step_rules.hpp"
#include "tone/walk.hpp"

namespace {

// Steady and held, with Span and Pace positive: the byte never changes.
// A catch-up stops at the first refill that leaves the balance 0 or more,
// so by the last of n spends it has made the fewest R refills with
// Balance - (n - 1) * Pace + R * Span >= 0, and the balance ends at
// Balance - n * Pace + R * Span: within -Pace..Span-1-Pace after a refill,
// -Pace..32,767 - Pace without, so an Int16. A block at a time keeps every
// term within 32 bits.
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
