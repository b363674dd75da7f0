/*
 * Answers the program's system calls from one shared object in memory. Each write is numbered,
 * looked up in a script and its accepted bytes kept, while signal handling, report and exit leave
 * their names in one ordered event list. Exit throws, so control goes back up to whoever catches
 * it.
 */
#include "platform/memory.hpp"

#include <algorithm>

#include "platform/platform.hpp"

MemoryPlatform& Memory() {
  static MemoryPlatform platform;
  return platform;
}

bool OsStdoutIsDevice() { return Memory().IsDevice; }

OsWriteOutcome OsWriteStdout(const unsigned char* bytes, std::size_t count) {
  MemoryPlatform& m = Memory();
  m.Calls.push_back(count);
  ScriptedWrite outcome{count, 0, false};
  // A call with no entry in the script takes all its bytes without error.
  if (const auto it = m.Script.find(m.Calls.size()); it != m.Script.end()) outcome = it->second;
  const std::size_t taken = outcome.Error != 0 ? 0 : std::min(outcome.Taken, count);
  m.Taken.insert(m.Taken.end(), bytes, bytes + taken);
  if (outcome.Break) m.BreakPending = true;
  return {taken, outcome.Error};
}

void OsTakeOverSignals() { Memory().Events.push_back("take over"); }
void OsRestoreSignals() { Memory().Events.push_back("restore"); }
bool OsBreakPending() { return Memory().BreakPending; }

void OsWriteReport(const char* text, std::size_t length) {
  Memory().Events.push_back("report");
  Memory().Report.assign(text, length);
}

void OsExit(int status) {
  Memory().Events.push_back("exit");
  throw ProcessEnded{status};
}
