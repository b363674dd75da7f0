// SPDX-License-Identifier: MIT
#include "platform/test_platform.hpp"

#include <algorithm>

#include "platform/platform.hpp"

// Built at the first call and shared from then on, so what one test leaves behind stays until it
// is reset.
TestPlatform& TestOs() {
  static TestPlatform platform;
  return platform;
}

bool OsStdoutIsDevice() { return TestOs().IsDevice; }

OsWriteOutcome OsWriteStdout(const unsigned char* bytes, std::size_t count) {
  TestPlatform& m = TestOs();
  m.Calls.push_back(count);
  ScriptedWrite outcome{count, 0, false};
  // The call is already in Calls, so its size is this call's number: the first write looks up key
  // 1, not 0.
  if (const auto it = m.Script.find(m.Calls.size()); it != m.Script.end()) outcome = it->second;
  // An error takes nothing, whatever count is scripted with it. The minimum keeps the copy inside
  // the caller's buffer: 500 scripted for a 100-byte write takes 100.
  const std::size_t taken = outcome.Error != 0 ? 0 : std::min(outcome.Taken, count);
  m.Taken.insert(m.Taken.end(), bytes, bytes + taken);
  if (outcome.Break) m.BreakPending = true;
  return {taken, outcome.Error};
}

void OsTakeOverNotices() { TestOs().Events.push_back("take over"); }
void OsReleaseNotices() { TestOs().Events.push_back("release"); }
bool OsBreakPending() { return TestOs().BreakPending; }

void OsWriteReport(const char* text, std::size_t length) {
  TestOs().Events.push_back("report");
  TestOs().Report.assign(text, length);
}

void OsExit(int status) {
  TestOs().Events.push_back("exit");
  throw ProcessEnded{status};
}
