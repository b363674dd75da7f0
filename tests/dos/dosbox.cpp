// SPDX-License-Identifier: MIT
#include "tests/dos/dosbox.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/need_tools.hpp"
#include "tests/scratch.hpp"
#include "tests/shell.hpp"

namespace {

// Sound off, the fastest core and no peripherals: nothing but DOS.
constexpr const char* DosBoxConfig = R"([dosbox]
memsize=16
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=false
ems=false
umb=false
)";

}  // namespace

// The last line gets its CR LF too, and an empty list gives an empty text.
std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// `if errorlevel N` holds for N and above, so the test goes down from 255;
// each label only writes its file when it is reached.
std::vector<std::string> SaveErrorLevel(const std::string& file) {
  // With exit code 19, the tests for 255 down to 20 do not hold, the one for 19 jumps to E19, and
  // the file gets "exit 19". Code 0 meets none of the tests and reaches the line after them.
  std::vector<std::string> lines;
  for (int level = 255; level >= 1; --level)
    lines.push_back("if errorlevel " + std::to_string(level) + " goto E" + std::to_string(level));
  // No space before the >, since ECHO would write it to the file, which the tests compare byte for
  // byte.
  lines.push_back("echo exit 0> " + file);
  // Without this jump, code 0 would run on into E255 and its file would be overwritten with "exit
  // 255".
  lines.push_back("goto SAVED");
  for (int level = 255; level >= 1; --level) {
    lines.push_back(":E" + std::to_string(level));
    lines.push_back("echo exit " + std::to_string(level) + "> " + file);
    lines.push_back("goto SAVED");
  }
  lines.push_back(":SAVED");
  return lines;
}

void UnderDosBox::SetUp() {
  std::string missing = TONEGEN_DOS_CANNOT_BUILD;
  if (missing.empty() && std::string(TONEGEN_DOSBOX).empty())
    missing = "DOSBox is not installed (Debian's dosbox)";
  SKIP_OR_FAIL(missing);
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  Dir = ScratchDir() + "/" + test.name();
  // create_directory gives false for a folder that is already there, so one left by an earlier run
  // has to go first.
  std::filesystem::remove_all(Dir);
  ASSERT_TRUE(std::filesystem::create_directory(Dir)) << Dir;
}

int UnderDosBox::RunDosBox(const std::vector<std::string>& lines, const std::string& wrap,
                           const std::string& mounts) const {
  WriteFile(Dir + "/dosbox.conf", DosBoxConfig);
  WriteFile(Dir + "/RUN.BAT", DosLines(lines));
  const std::string build = TONEGEN_DOS_BUILD;
  // The && chain stops at the first step that fails, and echo prints that step's status, so a
  // failed cp shows as a nonzero result like a failed session. The shell expands $PWD before
  // `wrap` runs, and HOME keeps DOSBox out of the user's own folder.
  const CommandResult run = RunShell(
      "cd '" + Dir + "' && cp '" + build + "/TONEGEN.COM' '" + build + "/TESTDRV.COM' '" + build +
      "/MEMTEST.COM' '" + build + "/STEPTEST.COM' . && " + wrap +
      " env HOME=\"$PWD\" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 240 '" TONEGEN_DOSBOX
      "' -conf dosbox.conf -c \"mount c $PWD\" " +
      mounts + " -c c: -c \"call RUN.BAT\" -c exit > dosbox.log 2>&1; echo $?");
  // atoi of an empty text would be 0, which the tests take as success.
  return run.Out.empty() ? -1 : std::atoi(run.Out.c_str());
}
