// The door's failure numbers: what a host operation or a file read fails
// with (their messages and the errno mapping are in errors/error_numbers.h).
#pragma once

#include <cstdint>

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

}  // namespace hrmd
