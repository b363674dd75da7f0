// SPDX-License-Identifier: MIT
// How a run of the real binary ends, as a fault case expects it, and the
// one check of it: the exit status, standard error (the one report line,
// or nothing) and exactly which of the complete run's bytes the output got.
#pragma once

#include <cstddef>
#include <string>

#include "tests/shell.hpp"

struct Outcome {
  int Status;
  std::string Where;        // the report's location; empty when there is no report
  std::size_t Written;      // how far the output got: the complete run's first Written bytes
  std::size_t Lost = 0;     // a byte among those (from 1) that the output counted as
                            // written and dropped; 0 when there is none
  std::string Before = "";  // what the output held before the run, and keeps
};

// Keeps what a run measured in the test's record (--gtest_output), each
// key after `prefix`: its exit status, its report line (with the CR LF
// that ends it shown as \r\n) and the bytes it wrote.
void RecordRun(const std::string& prefix, int status, const std::string& report,
               std::size_t written);

// Checks `run` and `out`, what its output got, against `expected`, and
// keeps what was measured in the test's record (--gtest_output), so that a
// table of the cases can be made from a run of the suite.
void ExpectOutcome(const Outcome& expected, const CommandResult& run, const std::string& out);
