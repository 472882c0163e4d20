// The door's failure numbers, their report messages, and the mapping from
// the operating system's error codes. They sit with the host, the lowest
// layer, because the host's operations and the file reads above it fail
// with them; the error trap (errors/) decides what each one means.
#pragma once

#include <cstdint>
#include <string_view>

namespace hrmd {

// The failure numbers the error trap knows. Any other number is an
// unlisted failure ("Unknown error.").
enum ErrorNumber : int16_t {
  kFileNotFound = 53,
  kBadFileMode = 54,
  kCommPortIo = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kPermissionDenied = 70,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

// The exact report line for a failure number ("File not found." ...).
std::string_view errorMessage(int16_t errorNumber);

// The failure number for an errno value of a file operation. Unmapped codes
// give kPathFileAccess, so a file failure is never reported as unknown.
int16_t errorNumberFromErrno(int err);

}  // namespace hrmd
