// The 44-byte RIFF/WAVE header that opens the file: unsigned 8-bit PCM,
// mono, 44,100 samples per second, sized for the run's fixed length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/output_stream.hpp"
#include "common/run_length.hpp"

namespace wave_detail {

// Byte `n` (0 = lowest) of a little-endian 32-bit field.
constexpr std::uint8_t FieldByte(std::uint32_t value, unsigned n) {
  return static_cast<std::uint8_t>((value >> (8u * n)) & 0xFFu);
}

inline constexpr std::uint32_t RiffSize = DataLength + 36;  // the file's length less 8

}  // namespace wave_detail

// Little-endian throughout. The data is one byte per sample, so the sample
// rate, the byte rate and the frame count are all the same number.
inline constexpr std::array<std::uint8_t, HeaderLength> WaveHeader = {
    'R',
    'I',
    'F',
    'F',                                               //  0  chunk identifier
    wave_detail::FieldByte(wave_detail::RiffSize, 0),  //  4  RIFF size: 36 + data size
    wave_detail::FieldByte(wave_detail::RiffSize, 1),  //     = 16,711,716, the file's
    wave_detail::FieldByte(wave_detail::RiffSize, 2),  //     length less these 8 bytes
    wave_detail::FieldByte(wave_detail::RiffSize, 3),
    'W',
    'A',
    'V',
    'E',  //  8  form type
    'f',
    'm',
    't',
    ' ',  // 12  chunk identifier
    0x10,
    0x00,
    0x00,
    0x00,  // 16  format chunk size: 16
    0x01,
    0x00,  // 20  format tag: 1, integer PCM
    0x01,
    0x00,  // 22  channels: 1
    0x44,
    0xAC,
    0x00,
    0x00,  // 24  samples per second: 44,100
    0x44,
    0xAC,
    0x00,
    0x00,  // 28  bytes per second: 44,100 x 1
    0x01,
    0x00,  // 32  block alignment: 1 channel x 8 bits / 8
    0x08,
    0x00,  // 34  bits per sample: 8 (unsigned)
    'd',
    'a',
    't',
    'a',                                    // 36  chunk identifier
    wave_detail::FieldByte(DataLength, 0),  // 40  data size: 16,384 blocks x
    wave_detail::FieldByte(DataLength, 1),  //     1,020 bytes = 16,711,680,
    wave_detail::FieldByte(DataLength, 2),  //     even, so no pad byte
    wave_detail::FieldByte(DataLength, 3),
};

static_assert(wave_detail::RiffSize == FileLength - 8 && DataLength % 2 == 0);

// Writes the header byte by byte; a failed write ends the run at that byte.
void WriteHeader(OutputStream& out);
