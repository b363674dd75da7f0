// SPDX-License-Identifier: MIT
// The scratch folder that a test process works in, and the files in it.
#pragma once

#include <map>
#include <string>
#include <string_view>

// The scratch folder of this test process, made on first use and removed
// with everything in it when the process ends. Scripts run in it.
const std::string& ScratchDir();

// The whole content of a file; empty if it cannot be read.
std::string ReadFile(const std::string& path);

// Puts `bytes` into the file at `path`, replacing what was there; false if
// it cannot.
bool WriteFile(const std::string& path, std::string_view bytes);

// A log of "key=value" words, as the suite's probes and the DOS test
// driver leave them, as a map; empty if there is none.
std::map<std::string, std::string> ReadProbeLog(const std::string& path);
