// SPDX-License-Identifier: MIT
// The host suites' stand-ins beneath the program, loaded with LD_PRELOAD:
// the write probe (tests/write_probe.cpp) and the allocation probe
// (tests/alloc_probe.cpp). Scripts find them as $WRITE_PROBE and
// $ALLOC_PROBE, and the allocation probe's canary as $ALLOC_CANARY.
#pragma once

#include <string>

// Whether this build of the tests, and so of the binary, has the address
// and undefined-behaviour sanitizers in it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizerBuild = true;
#else
inline constexpr bool SanitizerBuild = false;
#endif
#else
inline constexpr bool SanitizerBuild = false;
#endif

// The words that, put before "$TONEGEN" in a script, load a probe into the
// binary: the write probe, which WRITE_PROBE_FAULTS, WRITE_PROBE_LATE and
// WRITE_PROBE_LOG then configure, or the allocation probe.
//
// A binary built with AddressSanitizer insists that its runtime comes first
// among the loaded libraries; a preloaded probe comes before it, and the
// probes are built to live with that.
inline std::string Preload(const std::string& variable) {
  std::string words;
  if (SanitizerBuild)
    words += "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
  return words + "LD_PRELOAD=\"$" + variable + "\" ";
}
inline std::string WithWriteProbe() { return Preload("WRITE_PROBE"); }
inline std::string WithAllocProbe() { return Preload("ALLOC_PROBE"); }
