// SPDX-License-Identifier: MIT
// The suites' one rule for a tool that a fresh machine may lack. A test
// that needs one skips, naming it, where it is not on the PATH.
// tests/run-all installs them all and sets TONEGEN_REQUIRE_TOOLS=1, which
// makes a missing one a failure.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The reason a test cannot run for want of `what`, worded as every suite
// words it: "needs WHAT (tests/run-all installs it)".
std::string Needs(const std::string& what);

// The reason a test cannot run, naming those of `tools` that are not on the
// PATH, or nothing when all of them are.
std::string MissingTools(const std::vector<std::string>& tools);

// The tools a fresh machine may lack that `script` calls.
std::vector<std::string> ToolsIn(const std::string& script);

// Whether a missing tool is a failure (TONEGEN_REQUIRE_TOOLS=1).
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

// Ends the test unless every tool named is on the PATH, as
// NEED_TOOLS("strace") or NEED_TOOLS(ToolsIn(script)).
#define NEED_TOOLS(...) SKIP_OR_FAIL(MissingTools({__VA_ARGS__}))
