// SPDX-License-Identifier: MIT
// The run cache: one complete run of the host binary ("$TONEGEN") per test
// process, which the tests of partial runs compare their output with.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// What a complete run to a regular file wrote, made on first use and kept
// in the scratch folder as complete.wav. It is what the binary wrote, right
// or wrong: the digest test alone holds it to FileSha256, so that a wrong
// byte shows there and in the header test as itself, while the tests of
// partial runs still compare with it.
const std::string& CompleteRun();

// Whether `out` is exactly the first `length` bytes of a complete run, or,
// with `lost` not 0, those bytes but byte number `lost` (from 1), which the
// output dropped; on a mismatch, says where, without printing megabytes.
// It fails, too, when the cached run is not of the full length.
::testing::AssertionResult IsPrefixOfCompleteRun(const std::string& out, std::size_t length,
                                                 std::size_t lost = 0);
