// SPDX-License-Identifier: MIT
// What the tests of the zip packages share: unpacking one as a user's
// unzipper would, and the rule for a text that DOS and Windows show as it
// is.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ZipEntry {
  std::string Name;
  int Method = -1;  // 0 stored, 8 deflated
  int System = -1;  // the system it says it was made on: 0 MS-DOS (FAT), 3 Unix
};

// Lists the entries of the zip at `zip` in their order and unpacks them
// into the folder `into`, with Python's zipfile, an unzipper that knows
// nothing of how the zip was made. Fails, saying why, if it cannot.
::testing::AssertionResult Unpack(const std::string& zip, const std::string& into,
                                  std::vector<ZipEntry>& entries);

// The entries' names, in their order, having checked two things of each.
// It is packed with a method that every unzipper knows: stored or
// deflated. It says it was made on MS-DOS, on FAT (create_system 0), so
// that no unzipper takes its attributes for a Unix mode.
std::vector<std::string> PlainlyPackedNames(const std::vector<ZipEntry>& entries);

// A text for DOS and Windows: printable ASCII in lines of at most 80
// columns, each ending in CR LF, the last one too.
::testing::AssertionResult IsCrLfText(const std::string& text);

// The lines of a text, without their line ends.
std::vector<std::string> LinesOf(const std::string& text);
