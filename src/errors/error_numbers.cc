#include "errors/error_numbers.h"

#include <cerrno>

#include "host/operation_failed.h"

namespace hrmd {

std::string_view errorMessage(int16_t errorNumber) {
  switch (errorNumber) {
    case kFileNotFound:
      return "File not found.";
    case kBadFileMode:
      return "Bad file mode or file not open.";
    case kCommPortIo:
      return "Comm Port I/O Error.";
    case kDiskFull:
      return "Disk is full!";
    case kInputPastEnd:
      return "Input past end of file.";
    case kBadRecordNumber:
      return "Bad record number.";
    case kBadFileName:
      return "Bad file name specified.";
    case kPermissionDenied:
      return "Permission denied.";
    case kPathFileAccess:
      return "Path/File access error.";
    case kPathNotFound:
      return "Path not found.";
    default:
      return "Unknown error.";
  }
}

int16_t errorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case EBADF:
      return kBadFileMode;
    case EIO:
      return kCommPortIo;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
      return kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    default:
      return kPathFileAccess;
  }
}

void failFromErrno(int err, const std::string& what) {
  const int16_t number = errorNumberFromErrno(err);
  throw OperationFailed(number, what.empty() ? std::string(errorMessage(number)) : what);
}

}  // namespace hrmd
