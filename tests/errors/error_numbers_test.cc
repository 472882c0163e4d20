#include "host/error_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace hrmd {
namespace {

TEST(ErrorNumbers, MessagesAreTheReportLines) {
  struct Case {
    int16_t number;
    const char* message;
  } cases[] = {
      {53, "File not found."},
      {54, "Bad file mode or file not open."},
      {57, "Comm Port I/O Error."},
      {61, "Disk is full!"},
      {62, "Input past end of file."},
      {63, "Bad record number."},
      {64, "Bad file name specified."},
      {70, "Permission denied."},
      {75, "Path/File access error."},
      {76, "Path not found."},
      {5, "Unknown error."},
      {-1, "Unknown error."},
  };
  for (const auto& c : cases) EXPECT_EQ(errorMessage(c.number), c.message) << c.number;
}

TEST(ErrorNumbers, OperatingSystemErrorsMapToFailureNumbers) {
  EXPECT_EQ(errorNumberFromErrno(ENOENT), 53);
  EXPECT_EQ(errorNumberFromErrno(EACCES), 70);
  EXPECT_EQ(errorNumberFromErrno(ENOSPC), 61);
  EXPECT_EQ(errorNumberFromErrno(ENOTDIR), 76);
  EXPECT_EQ(errorNumberFromErrno(ENAMETOOLONG), 64);
  EXPECT_EQ(errorNumberFromErrno(EIO), 57);
  EXPECT_EQ(errorNumberFromErrno(EBADF), 54);
  EXPECT_EQ(errorNumberFromErrno(EXDEV), 75);
}

}  // namespace
}  // namespace hrmd
