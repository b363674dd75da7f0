// The test support for the DOS suite, whose build lists this one file:
// the pieces, and TONEGEN naming the host binary that the run cache runs.
#include "tests/complete_run.cpp"
#include "tests/run_facts.cpp"
#include "tests/scratch.cpp"
#include "tests/shell.cpp"

namespace {

[[maybe_unused]] const bool HostBinaryNamed = setenv("TONEGEN", TONEGEN_BINARY, 1) == 0;

}  // namespace
