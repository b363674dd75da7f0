// SPDX-License-Identifier: MIT
// The oscillator in two forms.
//
// StepByte is the step exactly as its rules read, one catch-up addition at
// a time. The tests hold the other form to it. It deliberately uses
// nothing of tone/step_rules.hpp, which the block form is built from. So
// it stays a reference independent of the block form: a fault in a shared
// rule cannot reach both forms alike.
//
// StepBytes makes a whole run of bytes at once, and is what the program
// uses. It picks one of four regimes by the state at the start of the
// run. The choice holds for the whole run, because the steps change
// nothing it rests on. They leave Steady as it is. While steady, they
// leave Span and Pace as they are too. Direction turns at the bounds, but
// never becomes 0 or leaves 0.
//
// - Walking (Steady false): Span and Pace change with every byte
//   (StepWalking, tone/walk.cpp).
// - Steady, Span or Pace negative: a byte that starts with the balance 0
//   or more has no catch-up. So the level and the byte stay as they are
//   until the balance turns negative. Such runs are filled at once, the
//   balance spent for all of them in one multiplication. The few bytes
//   that catch up are stepped singly.
// - Steady and held (Direction 0), Span and Pace positive: the byte never
//   changes. The balance at the end has a closed form, since each catch-up
//   stops as soon as the balance is 0 or more.
// - Steady and moving, Span and Pace positive: once the balance before a
//   spend is within 0..Span-1, it stays there. How far each byte moves the
//   level then follows from it by one fixed rule. The bytes before that
//   are stepped singly.
//
// The three steady regimes are those of StepSteadily (tone/steady.cpp).
#include "tone/oscillator.hpp"

#include <cstdint>

#include "tone/steady.hpp"
#include "tone/walk.hpp"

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
  if (local.Steady) {
    StepSteadily(local, bytes);
  } else {
    StepWalking(local, source, bytes);
  }
  tone = local;
  random = source;
}
