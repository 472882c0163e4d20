/*
 * Pins how a failure number gets its message and how an errno gets its failure number, then checks
 * both together in the exception that failFromErrno throws.
 */
#include "errors/error_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "host/operation_failed.h"

namespace hrmd {
namespace {

// The report lines themselves are asserted with the trap's report
// (ErrorTrap.CarriesOutEachActionOfTheTable); here only what has no report.
TEST(ErrorNumbers, NumbersTheTrapDoesNotKnowAreUnknown) {
  EXPECT_EQ(errorMessage(5), "Unknown error.");
  EXPECT_EQ(errorMessage(-1), "Unknown error.");
}

TEST(ErrorNumbers, OperatingSystemErrorsMapToFailureNumbers) {
  // Several errno values share one number: ENOSPC and EDQUOT both give kDiskFull, so the number
  // alone does not tell which occurred.
  const struct {
    int err;
    int16_t number;
  } cases[] = {
      {ENOENT, kFileNotFound},      {EBADF, kBadFileMode},       {EIO, kCommPortIo},
      {ENOSPC, kDiskFull},          {EDQUOT, kDiskFull},         {ENAMETOOLONG, kBadFileName},
      {EINVAL, kBadFileName},       {EACCES, kPermissionDenied}, {EPERM, kPermissionDenied},
      {EROFS, kPermissionDenied},   {EAGAIN, kPermissionDenied}, {EBUSY, kPermissionDenied},
      {ETXTBSY, kPermissionDenied}, {ENOTDIR, kPathNotFound},    {ELOOP, kPathNotFound},
      {EXDEV, kPathFileAccess},     {EISDIR, kPathFileAccess},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorNumberFromErrno(c.err), c.number) << std::strerror(c.err);
  }
}

TEST(ErrorNumbers, AFailureFromErrnoCarriesItsNumberAndReportMessage) {
  // Without this flag the test would pass when failFromErrno returned normally, since the checks
  // inside the catch would simply be skipped.
  bool thrown = false;
  try {
    failFromErrno(EACCES);
  } catch (const OperationFailed& failure) {
    thrown = true;
    EXPECT_EQ(failure.errorNumber(), kPermissionDenied);
    EXPECT_STREQ(failure.what(), "Permission denied.");
  }
  EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace hrmd
