// SPDX-License-Identifier: MIT
// The facts of a run that every suite holds its program to, whatever the
// system: its lengths, its digest, how it hands its bytes over, the report
// line of a failure; and the suites' one rule for a tool that is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The tools a fresh machine may lack. A test that needs one skips, naming
// it, where it is not on the PATH; tests/run-all installs them all and sets
// TONEGEN_REQUIRE_TOOLS=1, which makes a missing one a failure.
//
// MissingTools gives the reason, or nothing when all of `tools` are there;
// ToolsIn lists the ones that `script` calls.
std::string MissingTools(const std::vector<std::string>& tools);
std::vector<std::string> ToolsIn(const std::string& script);
bool ToolsRequired();

// Ends the test when `reason`, what it lacks, is not empty: as a skip that
// gives the reason, or as a failure where the tools are required.
#define SKIP_OR_FAIL(reason)                                              \
  do {                                                                    \
    const std::string skipReason = (reason);                              \
    if (!skipReason.empty()) {                                            \
      if (ToolsRequired()) FAIL() << skipReason << ", which is required"; \
      GTEST_SKIP() << skipReason;                                         \
    }                                                                     \
  } while (false)

// Ends the test unless every tool named is on the PATH: NEED_TOOLS("strace")
// or NEED_TOOLS(ToolsIn(script)).
#define NEED_TOOLS(...) SKIP_OR_FAIL(MissingTools({__VA_ARGS__}))
