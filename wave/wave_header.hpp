// The 44-byte RIFF/WAVE header that opens the file: unsigned 8-bit PCM,
// mono, 44,100 samples per second, sized for the run's fixed length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/output_stream.hpp"

inline constexpr std::size_t HeaderLength = 44;

// Little-endian throughout. The data is one byte per sample, so the sample
// rate, the byte rate and the frame count are all the same number.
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

// Writes the header byte by byte; a failed write ends the run at that byte.
void WriteHeader(OutputStream& out);
