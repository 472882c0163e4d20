// The log line that names the database file behind a failure report: put
// before the report's first line when the report is of the last call that
// failed, with the file, the system's reason and the directory; never for
// a failure a later call has put behind it, nor for a report of another
// failure.
#include "session/failed_file_note.h"

#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"
#include "nodedb/database_files.h"
#include "support/failing_files.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAreArray;

constexpr char kDirectory[] = "/sbbs/xtrn/hrmd/db/current";

// The report's three lines as the error trap notes them.
void report(DoorLog& log, int16_t errorNumber, int line) {
  log.note(failureText(errorMessage(errorNumber)));
  log.note(failureText("Please notify SysOp: Program failure in Main Module of Harrowmeldine."));
  log.note(failureText("Error # " + std::to_string(errorNumber) + " in line " +
                       std::to_string(line) + "."));
}

class FailedFile : public ::testing::Test {
 protected:
  FailedFile() {
    dir.write("HRMD.DAT", std::string(95, ' '));
    dir.write("NET.NDX", "   1");
  }
  // The report's lines after `first`, as the log has them.
  std::vector<std::string> reportAfter(const std::string& first, int16_t errorNumber, int line) {
    std::vector<std::string> lines;
    if (!first.empty()) lines.push_back(first);
    lines.push_back(failureText(errorMessage(errorNumber)));
    lines.push_back(
        failureText("Please notify SysOp: Program failure in Main Module of Harrowmeldine."));
    lines.push_back(failureText("Error # " + std::to_string(errorNumber) + " in line " +
                                std::to_string(line) + "."));
    return lines;
  }

  ScratchDirectory dir;
  FailingFiles disk;
  RecordingLog log;
  FailedFileNote note{disk, log, [] { return std::string(kDirectory); }};
};

TEST_F(FailedFile, AnOpenRefusedNamesTheFileItsReasonAndTheDirectory) {
  const struct {
    const char* name;
    int err;
    std::string line;
  } cases[] = {
      {"HRMDWIDE.DAT", EACCES,
       std::string("database: HRMDWIDE.DAT cannot be read (Permission denied) in ") + kDirectory},
      {"NET.WDX", ENOENT, std::string("database: NET.WDX not found in ") + kDirectory},
      {"HMCITY.ALF", EIO,
       std::string("database: HMCITY.ALF cannot be read (Input/output error) in ") + kDirectory},
  };
  for (const auto& c : cases) {
    log.lines.clear();
    disk.passAll();
    disk.failOpen(c.name, c.err);
    int16_t number = 0;
    try {
      openDatabaseFile(note.files(), c.name);
    } catch (const OperationFailed& failure) {
      number = failure.errorNumber();
    }
    ASSERT_EQ(number, errorNumberFromErrno(c.err)) << c.name;
    report(note.log(), number, 130);
    EXPECT_THAT(log.lines, ElementsAreArray(reportAfter(c.line, number, 130))) << c.name;
  }
}

TEST_F(FailedFile, AReadOrALookThatFailsNamesTheFileOpenedBefore) {
  disk.failReads("NET.NDX", EIO);
  const int fd = openDatabaseFile(note.files(), "NET.NDX");
  char bytes[4];
  EXPECT_THROW(readFileAt(note.files(), fd, bytes, 4, 0), OperationFailed);
  report(note.log(), errorNumberFromErrno(EIO), 810);
  note.files().close(fd);
  EXPECT_EQ(log.lines.front(),
            std::string("database: NET.NDX cannot be read (Input/output error) in ") + kDirectory);

  // A directory in the data file's place: the look finds no plain file.
  log.lines.clear();
  std::filesystem::remove(dir.file("HRMD.DAT"));
  std::filesystem::create_directory(dir.file("HRMD.DAT"));
  EXPECT_THROW(openDatabaseFile(note.files(), "HRMD.DAT"), OperationFailed);
  report(note.log(), kPathFileAccess, 130);
  EXPECT_EQ(log.lines.front(),
            std::string("database: HRMD.DAT cannot be read (Is a directory) in ") + kDirectory);
}

TEST_F(FailedFile, AFailureACallHasPutBehindItOrAReportOfAnotherIsNotNamed) {
  // Looked for and not there (a classic database has no HRMDWIDE.DAT),
  // then read as ever: a later report is none of its business.
  EXPECT_LT(note.files().open("HRMDWIDE.DAT"), 0);
  const int fd = openDatabaseFile(note.files(), "HRMD.DAT");
  note.files().close(fd);
  report(note.log(), kBadRecordNumber, 900);
  EXPECT_THAT(log.lines, ElementsAreArray(reportAfter("", kBadRecordNumber, 900)));

  // The failure kept, and a report of another one (the caller's terminal).
  log.lines.clear();
  disk.failOpen("NET.NDX", EACCES);
  EXPECT_LT(note.files().open("NET.NDX"), 0);
  report(note.log(), 57, 410);
  EXPECT_THAT(log.lines, ElementsAreArray(reportAfter("", 57, 410)));

  // Other lines pass as they are, and the failure is named once only.
  log.lines.clear();
  note.log().note("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left");
  report(note.log(), kPermissionDenied, 810);
  report(note.log(), kPermissionDenied, 810);
  EXPECT_EQ(log.lines.size(), 8u);
  EXPECT_EQ(log.lines[1],
            std::string("database: NET.NDX cannot be read (Permission denied) in ") + kDirectory);
}

TEST_F(FailedFile, TheCallsHandOnTheirResultsAndErrno) {
  disk.failOpen("NET.NDX", EACCES);
  errno = 0;
  EXPECT_EQ(note.files().open("NET.NDX"), -1);
  EXPECT_EQ(errno, EACCES);
  const int fd = note.files().open("HRMD.DAT");
  ASSERT_GE(fd, 0);
  struct stat st;
  EXPECT_EQ(note.files().fstat(fd, &st), 0);
  EXPECT_EQ(st.st_size, 95);
  char byte = 0;
  EXPECT_EQ(note.files().pread(fd, &byte, 1, 0), 1);
  EXPECT_EQ(byte, ' ');
  note.files().close(fd);
  EXPECT_EQ(disk.openCount(), 0u);
}

}  // namespace
}  // namespace hrmd::testing
