// SPDX-License-Identifier: MIT
// The 44-byte RIFF/WAVE header that opens the file: unsigned 8-bit PCM,
// mono, 44,100 samples per second, sized for the run's fixed length. A
// constant table, written byte by byte through the output stream.
#pragma once

#include <array>
#include <cstdint>

#include "common/run_length.hpp"

// Little-endian throughout. The data is one byte per sample, so the sample
// rate, the byte rate and the frame count are all the same number.
// clang-format off
inline constexpr std::array<std::uint8_t, HeaderLength> WaveHeader = {
    'R', 'I', 'F', 'F',      //  0  chunk identifier
    0x24, 0x00, 0xFF, 0x00,  //  4  RIFF size: 36 + data size = 16,711,716,
                             //     the file's length less these 8 bytes
    'W', 'A', 'V', 'E',      //  8  form type
    'f', 'm', 't', ' ',      // 12  chunk identifier
    0x10, 0x00, 0x00, 0x00,  // 16  format chunk size: 16
    0x01, 0x00,              // 20  format tag: 1, integer PCM
    0x01, 0x00,              // 22  channels: 1
    0x44, 0xAC, 0x00, 0x00,  // 24  samples per second: 44,100
    0x44, 0xAC, 0x00, 0x00,  // 28  bytes per second: 44,100 x 1
    0x01, 0x00,              // 32  block alignment: 1 channel x 8 bits / 8
    0x08, 0x00,              // 34  bits per sample: 8 (unsigned)
    'd', 'a', 't', 'a',      // 36  chunk identifier
    0x00, 0x00, 0xFF, 0x00,  // 40  data size: 16,384 blocks x 1,020 bytes
                             //     = 16,711,680, even, so no pad byte
};
// clang-format on

// The little-endian field of `size` bytes that ends before `end`.
template <std::size_t Size>
constexpr std::uint32_t HeaderField(std::size_t end) {
  std::uint32_t value = 0;
  for (std::size_t i = 1; i <= Size; ++i) value = value << 8u | WaveHeader[end - i];
  return value;
}
constexpr std::uint32_t Field16(std::size_t offset) { return HeaderField<2>(offset + 2); }
constexpr std::uint32_t Field32(std::size_t offset) { return HeaderField<4>(offset + 4); }

// The two sizes follow the run's length, and the format fields agree with
// one another as the WAVE rules require.
static_assert(Field32(4) == FileLength - 8);
static_assert(Field32(40) == DataLength && DataLength % 2 == 0);
static_assert(Field16(32) == Field16(22) * Field16(34) / 8);
static_assert(Field32(28) == Field32(24) * Field16(32));
