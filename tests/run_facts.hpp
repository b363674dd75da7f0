// SPDX-License-Identifier: MIT
// The facts of a run that every suite holds its program to, whatever the
// system. They are its lengths, its digest, how it hands its bytes over and
// the report line of a failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/run_length.hpp"

// The SHA-256 of a complete run, as tests/tools/complete.sha256 holds it.
inline constexpr const char* FileSha256 = TONEGEN_COMPLETE_SHA256;

// On anything but a character device the run hands its bytes over 128 at a
// time, and the 44 left over at the end: 130,561 hand-overs. On a character
// device every byte is a hand-over of its own.
inline constexpr std::size_t HandOverLength = 128;
inline constexpr std::size_t HandOverCount = FileLength / HandOverLength + 1;
inline constexpr std::size_t FinalHandOverLength = FileLength % HandOverLength;
static_assert(HandOverCount == 130561 && FinalHandOverLength == 44);

// The SHA-256 of `bytes` in hexadecimal, as coreutils' sha256sum gives it.
std::string Sha256Of(std::string_view bytes);

// The report line of a failure: "Runtime error NNN at LOCATION." and CR LF.
std::string ReportLine(int status, const std::string& location);

// The report's location of output byte `byte`, from 1: "0000:NNNN" for a
// header byte, otherwise the data block and the step in it, "BBBB:SSSS",
// all in hexadecimal.
std::string ByteLocation(std::size_t byte);
