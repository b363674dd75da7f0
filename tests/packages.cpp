// SPDX-License-Identifier: MIT
#include "tests/packages.hpp"

#include <cstddef>
#include <sstream>

#include "tests/shell.hpp"

::testing::AssertionResult Unpack(const std::string& zip, const std::string& into,
                                  std::vector<ZipEntry>& entries) {
  const CommandResult listed = RunShell(
      "python3 -c 'import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
      "  for i in z.infolist(): print(i.filename, i.compress_type, i.create_system)\n"
      "  z.extractall(sys.argv[2])' '" +
      zip + "' '" + into + "'");
  if (listed.Status != 0) return ::testing::AssertionFailure() << zip << ": " << listed.Err;
  std::istringstream lines(listed.Out);
  for (ZipEntry entry; lines >> entry.Name >> entry.Method >> entry.System;)
    entries.push_back(entry);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsCrLfText(const std::string& text) {
  if (text.empty()) return ::testing::AssertionFailure() << "empty";
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      // The length is tested first, so a CR as the very last byte is reported rather than read
      // past.
      if (i + 1 >= text.size() || text[i + 1] != '\n')
        return ::testing::AssertionFailure() << "line " << line << ": CR without LF";
      // Steps over the LF of the pair, so that the next branch meets only an LF that has no CR
      // before it.
      ++i;
      ++line;
      column = 0;
    } else if (c == '\n') {
      return ::testing::AssertionFailure() << "line " << line << ": LF without CR";
    } else if (c < ' ' || c > '~') {
      // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
      // it is unsigned, they fail the second. A tab is refused too.
      return ::testing::AssertionFailure() << "line " << line << ": byte " << int{c};
    } else if (++column > 80) {
      // The 80th character passes and the 81st fails; CR and LF are not counted.
      return ::testing::AssertionFailure() << "line " << line << ": more than 80 columns";
    }
  }
  // A CR LF sets column back to 0, so "a\r\nb" ends with column 1 and fails here.
  if (column != 0) return ::testing::AssertionFailure() << "the last line has no CR LF";
  return ::testing::AssertionSuccess();
}

std::vector<std::string> PlainlyPackedNames(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipEntry& entry : entries) {
    names.push_back(entry.Name);
    EXPECT_TRUE(entry.Method == 0 || entry.Method == 8)
        << entry.Name << ": method " << entry.Method;
    EXPECT_EQ(entry.System, 0) << entry.Name << ": made on system " << entry.System;
  }
  return names;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline has taken off the LF only. "a\r\n\r\n" gives "a" and an empty line, with nothing
    // after the final LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
