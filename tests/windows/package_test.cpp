// SPDX-License-Identifier: MIT
// tonegen-<version>-win64.zip, the package a Windows user unpacks, as the
// Windows build makes it: one folder with the program, its manual and the
// licence, texts that Windows shows as they are, and the program that was
// built. Needs no Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/need_tools.hpp"
#include "tests/packages.hpp"
#include "tests/scratch.hpp"

namespace {

const std::string Package = TONEGEN_WINDOWS_PACKAGE;

class WindowsPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    NEED_TOOLS("python3");
    Dir = ScratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(Dir);
    ASSERT_TRUE(std::filesystem::create_directory(Dir)) << Dir;
    ASSERT_TRUE(Unpack(TONEGEN_WINDOWS_BUILD "/" + Package + ".zip", Dir, Entries));
  }

  std::string Dir;
  std::vector<ZipEntry> Entries;
};

}  // namespace

// One folder named as the zip, so that unpacking it anywhere puts nothing
// beside it, packed with a method that every unzipper knows.
TEST_F(WindowsPackage, HasOneFolderOfThreeFiles) {
  EXPECT_EQ(PlainlyPackedNames(Entries),
            (std::vector<std::string>{Package + "/tonegen.exe", Package + "/tonegen.txt",
                                      Package + "/LICENSE.txt"}));
}

// The program in the package is the one the build made, to the byte.
TEST_F(WindowsPackage, HoldsTheProgramAsBuilt) {
  const std::string built = ReadFile(TONEGEN_WINDOWS_BUILD "/tonegen.exe");
  ASSERT_FALSE(built.empty());
  const std::string packed = ReadFile(Dir + "/" + Package + "/tonegen.exe");
  EXPECT_EQ(packed.size(), built.size());
  EXPECT_TRUE(packed == built) << "tonegen.exe is not the one that was built";
}

// Both texts read in Notepad as they are; the licence is the source's, line
// for line; the manual gives the commands that write the file whole in a
// Command Prompt and in either PowerShell, and where each shell keeps the
// exit code.
TEST_F(WindowsPackage, TextsAreForWindows) {
  const std::string licence = ReadFile(Dir + "/" + Package + "/LICENSE.txt");
  EXPECT_TRUE(IsCrLfText(licence)) << "LICENSE.txt";
  EXPECT_EQ(LinesOf(licence), LinesOf(ReadFile(TONEGEN_LICENSE)));

  const std::string manual = ReadFile(Dir + "/" + Package + "/tonegen.txt");
  ASSERT_TRUE(IsCrLfText(manual)) << "tonegen.txt";
  const std::vector<std::string> lines = LinesOf(manual);
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("    tonegen > tone.wav")) << "the command for a Command Prompt";
  EXPECT_TRUE(has("    cmd /c \"tonegen > tone.wav\"")) << "the command for Windows PowerShell";
  for (const char* words : {"%ERRORLEVEL%", "$LASTEXITCODE", "Windows PowerShell 5.1",
                            "PowerShell 7.4", "UTF-16", "MIT"}) {
    EXPECT_NE(manual.find(words), std::string::npos) << words;
  }
}
