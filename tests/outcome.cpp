// SPDX-License-Identifier: MIT
#include "tests/outcome.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/complete_run.hpp"
#include "tests/run_facts.hpp"

// Records what a run measured before checking it, so that a case whose checks fail still leaves
// its figures in the test's record.
void RecordRun(const std::string& prefix, int status, const std::string& report,
               std::size_t written) {
  std::string shown = report;
  // Only the last CR LF is rewritten; an empty report has none and is recorded as it is.
  const std::size_t end = shown.rfind("\r\n");
  if (end != std::string::npos) shown.replace(end, 2, "\\r\\n");
  ::testing::Test::RecordProperty(prefix + "exit_status", status);
  ::testing::Test::RecordProperty(prefix + "report_line", shown);
  ::testing::Test::RecordProperty(prefix + "bytes_written", std::to_string(written));
}

void ExpectOutcome(const Outcome& expected, const CommandResult& run, const std::string& out) {
  // The output may be shorter than Before: with 10 bytes expected and 4 found, kept is 4, no bytes
  // count as written, and the comparison with Before fails.
  const std::size_t kept = std::min(expected.Before.size(), out.size());
  RecordRun("", run.Status, run.Err, out.size() - kept);

  EXPECT_EQ(run.Status, expected.Status);
  EXPECT_EQ(run.Err,
            expected.Where.empty() ? std::string() : ReportLine(expected.Status, expected.Where));
  EXPECT_EQ(out.substr(0, kept), expected.Before) << "what the output held before the run";
  EXPECT_TRUE(IsPrefixOfCompleteRun(out.substr(kept), expected.Written, expected.Lost));
}
