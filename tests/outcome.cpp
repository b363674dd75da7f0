#include "tests/outcome.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/complete_run.hpp"
#include "tests/run_facts.hpp"

void ExpectOutcome(const Outcome& expected, const CommandResult& run, const std::string& out) {
  const std::size_t kept = std::min(expected.Before.size(), out.size());
  std::string report = run.Err;
  const std::size_t end = report.rfind("\r\n");
  if (end != std::string::npos) report.replace(end, 2, "\\r\\n");
  ::testing::Test::RecordProperty("exit_status", run.Status);
  ::testing::Test::RecordProperty("report_line", report);
  ::testing::Test::RecordProperty("bytes_written", std::to_string(out.size() - kept));

  EXPECT_EQ(run.Status, expected.Status);
  EXPECT_EQ(run.Err,
            expected.Where.empty() ? std::string() : ReportLine(expected.Status, expected.Where));
  EXPECT_EQ(out.substr(0, kept), expected.Before) << "what the output held before the run";
  EXPECT_TRUE(IsPrefixOfCompleteRun(out.substr(kept), expected.Written, expected.Lost));
}
