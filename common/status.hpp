// Error numbers and exit statuses. The exit status of a run is its error
// number: 0 after a complete run, otherwise the number of the first failure.
#pragma once

// A file took fewer bytes than it was handed, or the disk or file can take
// no more.
inline constexpr int ShortWriteError = 101;

// The system reported a device fault during a write; the device-error code
// is added to this base (a write fault, code 10, gives 160).
inline constexpr int DeviceErrorBase = 150;
inline constexpr int WriteFaultCode = 10;

// The run was ended by a console break (Ctrl-C).
inline constexpr int BreakExitStatus = 255;
