// SPDX-License-Identifier: MIT
// What the tests under DOSBox share: a session of Debian's dosbox,
// headless, in a scratch folder of the test's own mounted as C:, running
// a batch file; and the batch lines that keep an exit code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// DOS lines end in CR LF.
std::string DosLines(const std::vector<std::string>& lines);

// Batch lines that write the exit code of the command before them to
// `file` as "exit N".
std::vector<std::string> SaveErrorLevel(const std::string& file);

class UnderDosBox : public ::testing::Test {
 protected:
  // A missing tool is a skip that names it, or a failure where the tools
  // are required. Every test starts in an empty folder of its own, so that
  // nothing another test left there can stand for what this one makes.
  void SetUp() override;

  // Runs RUN.BAT, made of `lines`, in DOSBox with the test's folder as C:
  // and the DOS build's programs (TONEGEN.COM, TESTDRV.COM, MEMTEST.COM,
  // STEPTEST.COM) copied into it. `wrap` is put before the command, for a case that
  // runs DOSBox in a namespace of its own; `mounts` are DOSBox commands
  // before the batch. Gives DOSBox's exit status. The session is bounded
  // by timeout -s KILL, since DOSBox ignores SIGTERM.
  int RunDosBox(const std::vector<std::string>& lines, const std::string& wrap = "",
                const std::string& mounts = "") const;

  std::string Dir;
};
