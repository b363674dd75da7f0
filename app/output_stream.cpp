// SPDX-License-Identifier: MIT
#include "app/output_stream.hpp"

#include "common/status.hpp"
#include "platform/platform.hpp"

void SetUpOutput(OutputStream& out) {
  out.IsDevice = OsStdoutIsDevice();
  out.HandOverAt = out.IsDevice ? 1 : BufferSize;
  out.Count = 0;
  out.Error = 0;
  out.BreakSeen = false;
}

void HandOver(OutputStream& out) {
  const std::size_t count = out.Count;
  out.Count = 0;
  HandOverBytes(out, out.Buffer, count);
}

void HandOverBytes(OutputStream& out, const unsigned char* bytes, std::size_t count) {
  // A break takes effect here and only here: before the write, after it, or
  // because it cut the write off. The buffer is already empty, so the end
  // path hands over nothing more.
  if (OsBreakPending()) {
    out.BreakSeen = true;
    return;
  }
  const OsWriteOutcome outcome = OsWriteStdout(bytes, count);
  if (OsBreakPending()) {
    out.BreakSeen = true;
    return;
  }

  if (outcome.Error != 0) {
    out.Error = outcome.Error;
  } else if (outcome.Taken < count && !out.IsDevice) {
    out.Error = ShortWriteError;
  } else {
    out.Error = 0;  // a device that took less still counts as done
  }
}

void Finish(OutputStream& out) {
  if (out.Count > 0) HandOver(out);
}
