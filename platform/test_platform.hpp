// SPDX-License-Identifier: MIT
// The platform that the unit tests link in place of a system's: it keeps what is written,
// refuses the writes a test asks it to, and turns the process end into an
// exception that the test catches.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct ScriptedWrite {
  std::size_t Taken = 0;  // bytes to take
  int Error = 0;          // error number to give back
  bool Break = false;     // a console break arrives during the write
};

struct TestPlatform {
  bool IsDevice = false;
  std::map<std::size_t, ScriptedWrite> Script;  // by write call, from 1
  std::vector<std::size_t> Calls;               // bytes handed, per call
  std::vector<unsigned char> Taken;             // bytes the "system" took
  std::vector<std::string> Events;              // notices, report and exit, in order
  std::string Report;
  bool BreakPending = false;
};

// Reset before each test.
TestPlatform& TestOs();

// Thrown by OsExit in place of ending the process.
struct ProcessEnded {
  int Status;
};
