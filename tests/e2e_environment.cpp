// SPDX-License-Identifier: MIT
// What the end-to-end suite's scripts call, named in the test process's
// environment before any test runs: the binary under test as TONEGEN, and
// the suite's probes and canary.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool Named = [] {
  setenv("TONEGEN", TONEGEN_BINARY, 1);
  setenv("WRITE_PROBE", TONEGEN_WRITE_PROBE, 1);
  setenv("ALLOC_PROBE", TONEGEN_ALLOC_PROBE, 1);
  setenv("ALLOC_CANARY", TONEGEN_ALLOC_CANARY, 1);
  return true;
}();

}  // namespace
