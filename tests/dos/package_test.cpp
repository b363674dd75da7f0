// SPDX-License-Identifier: MIT
// TONEGEN.ZIP, the package a DOS user installs, as the DOS build makes it:
// FreeDOS's layout, texts that DOS shows as they are, and the program that
// was built. Python's zipfile reads it, an unzipper that knows nothing of
// how it was made. Needs no DOSBox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/need_tools.hpp"
#include "tests/packages.hpp"
#include "tests/scratch.hpp"

namespace {

class DosPackage : public ::testing::Test {
 protected:
  // Lists the archive's entries and unpacks them into the test's folder.
  void SetUp() override {
    const std::string missing = TONEGEN_DOS_CANNOT_BUILD;
    SKIP_OR_FAIL(missing);
    NEED_TOOLS("python3");
    Dir = ScratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(Dir);
    ASSERT_TRUE(std::filesystem::create_directory(Dir)) << Dir;
    ASSERT_TRUE(Unpack(TONEGEN_DOS_BUILD "/TONEGEN.ZIP", Dir, Entries));
  }

  std::string Dir;
  std::vector<ZipEntry> Entries;
};

// An 8.3 name as DOS keeps it: up to eight capitals, digits or '_', and
// an extension of up to three after a dot.
bool IsDosName(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto plain = [](const std::string& part) {
    for (const char c : part)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
  };
  return !base.empty() && base.size() <= 8 && extension.size() <= 3 && plain(base) &&
         plain(extension) && (dot == std::string::npos || !extension.empty());
}

}  // namespace

// The three files of a FreeDOS package, each where its tools look for it,
// packed with a method that every DOS unzipper knows.
TEST_F(DosPackage, HasFreeDosLayout) {
  const std::vector<std::string> names = PlainlyPackedNames(Entries);
  for (const std::string& name : names) {
    std::istringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');)
      EXPECT_TRUE(IsDosName(part)) << name << ": " << part;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"APPINFO/TONEGEN.LSM", "BIN/TONEGEN.COM",
                                             "DOC/TONEGEN/TONEGEN.TXT"}));
}

// The program in the package is the one the build made, to the byte.
TEST_F(DosPackage, HoldsTheProgramAsBuilt) {
  const std::string built = ReadFile(TONEGEN_DOS_BUILD "/TONEGEN.COM");
  ASSERT_FALSE(built.empty());
  const std::string packed = ReadFile(Dir + "/BIN/TONEGEN.COM");
  EXPECT_EQ(packed.size(), built.size());
  EXPECT_TRUE(packed == built) << "BIN/TONEGEN.COM is not the TONEGEN.COM that was built";
}

// The manual and the description read as DOS texts; the description is in
// the LSM form: Begin3, then "Field: value" lines, then End, with the
// fields FreeDOS's package tools show.
TEST_F(DosPackage, TextsAreForDos) {
  const std::string manual = ReadFile(Dir + "/DOC/TONEGEN/TONEGEN.TXT");
  EXPECT_TRUE(IsCrLfText(manual)) << "DOC/TONEGEN/TONEGEN.TXT";
  const std::string lsm = ReadFile(Dir + "/APPINFO/TONEGEN.LSM");
  ASSERT_TRUE(IsCrLfText(lsm)) << "APPINFO/TONEGEN.LSM";

  const std::vector<std::string> lines = LinesOf(lsm);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "Begin3");
  EXPECT_EQ(lines.back(), "End");
  std::vector<std::string> fields;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    EXPECT_NE(line.find_first_not_of(' ', colon + 1), std::string::npos) << "empty: " << line;
    fields.push_back(line.substr(0, colon));
    if (fields.back() == "Version") {
      EXPECT_EQ(line.substr(line.find_first_not_of(' ', colon + 1)), TONEGEN_VERSION);
    }
  }
  for (const char* field : {"Title", "Version", "Entered-date", "Description", "Author",
                            "Platforms", "Copying-policy"}) {
    EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end()) << field;
  }
}
