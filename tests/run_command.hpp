// The test support as the DOS suite includes it, all in one: its build
// compiles tests/run_command.cpp beside it. The other suites include the
// pieces they use: tests/scratch.hpp, tests/shell.hpp,
// tests/complete_run.hpp and tests/run_facts.hpp.
#pragma once

#include "tests/complete_run.hpp"
#include "tests/run_facts.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"
