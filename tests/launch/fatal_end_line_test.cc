#include "launch/fatal_end_line.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "launch/log_file.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

TEST(FatalEndLine, TheEndNamesTheSignalTheShellsStatusAndTheWholeMinutes) {
  const struct {
    int sig;
    double seconds;
    const char* text;
  } cases[] = {
      {SIGSEGV, 0, "end: ended by signal SIGSEGV, exit status 139, lasted 0 minutes"},
      {SIGBUS, 119.9, "end: ended by signal SIGBUS, exit status 135, lasted 1 minute"},
      {SIGABRT, 120, "end: ended by signal SIGABRT, exit status 134, lasted 2 minutes"},
      {SIGFPE, 3600, "end: ended by signal SIGFPE, exit status 136, lasted 60 minutes"},
      {SIGILL, 59.99, "end: ended by signal SIGILL, exit status 132, lasted 0 minutes"},
      {SIGSYS, 60, "end: ended by signal SIGSYS, exit status 159, lasted 1 minute"},
      {SIGTRAP, 0, "end: ended by signal SIGTRAP, exit status 133, lasted 0 minutes"},
      // A clock that went back counts as no time.
      {SIGSEGV, -5, "end: ended by signal SIGSEGV, exit status 139, lasted 0 minutes"},
  };
  for (const auto& c : cases) EXPECT_EQ(fatalEndText(c.sig, c.seconds), c.text) << c.sig;
}

TEST(FatalEndLine, TheHandlersLineIsTheLineTheLogWouldWriteAtThatLocalTime) {
  EXPECT_EQ(
      [] {
        char out[256];
        // 2026-12-22 03:12:40 UTC, an hour east of it.
        return std::string(
            out, formatFatalEndLine(out, sizeof out, 1234, 3600, 1797909160, 754.0, SIGSEGV));
      }(),
      "2026-12-22 04:12:40 harrowmeldine[1234]: end: ended by signal SIGSEGV, exit "
      "status 139, lasted 12 minutes\n");
  // The date and time made without the C library's calendar agree with it,
  // across the turns of days, months, years and leap days, on either side
  // of UTC.
  const struct {
    std::time_t utc;
    long offset;
  } cases[] = {
      {0, 0},
      {0, -3600},       // the evening before 1970
      {951782400, 0},   // 2000-02-29, a leap day of a 400th year
      {951868799, 0},   // its last second
      {4107542399, 0},  // 2100-02-28 23:59:59: 2100 has no leap day
      {1798761599, 0},  // the last second of 2026
      {1798761599, 1},  // which a second east of UTC is 2027
      {1709164800, 5 * 3600 + 1800},
      {1709164800, -12 * 3600},
      {2147483648, 14 * 3600},  // past 2038
      {253402300799, 0},        // 9999-12-31 23:59:59
      {-86400 * 365, 0},        // 1969-01-01
  };
  for (const auto& c : cases) {
    const std::time_t local = c.utc + c.offset;
    std::tm when{};
    ASSERT_NE(gmtime_r(&local, &when), nullptr);
    char out[256];
    const size_t length = formatFatalEndLine(out, sizeof out, 77, c.offset, c.utc, 61, SIGBUS);
    EXPECT_EQ(std::string(out, length), logLine(when, 77, fatalEndText(SIGBUS, 61)))
        << c.utc << " " << c.offset;
  }
}

TEST(FatalEndLine, ALineThatDoesNotFitIsNotWrittenAtAll) {
  char out[256];
  const size_t whole = formatFatalEndLine(out, sizeof out, 1234, 0, 0, 0, SIGSEGV);
  ASSERT_GT(whole, 0u);
  EXPECT_EQ(formatFatalEndLine(out, whole, 1234, 0, 0, 0, SIGSEGV), whole);
  EXPECT_EQ(formatFatalEndLine(out, whole - 1, 1234, 0, 0, 0, SIGSEGV), 0u);
}

// Another door's line cut short before it (that door killed mid-write)
// does not swallow the end line: it starts a line of its own, in one write;
// a log that ends a line, or is empty, gets none before it.
TEST(FatalEndLine, TheLineStartsALineOfItsOwnAfterALineCutShort) {
  const struct {
    const char* before;
    const char* between;
  } cases[] = {
      {"2026-12-22 04:12:40 harrowmeldine[99]: end: hang-up or sig", "\n"},
      {"2026-12-22 04:12:40 harrowmeldine[99]: start: Ann Caller\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("door.log", c.before);
    ASSERT_TRUE(armFatalEndLine("door.log", 1234));
    writeFatalEndLine(SIGSEGV);
    const std::string log = dir.read("door.log");
    const std::string head = std::string(c.before) + c.between;
    ASSERT_EQ(log.substr(0, head.size()), head) << c.before;
    const std::string added = log.substr(head.size());
    EXPECT_NE(added.find(" harrowmeldine[1234]: end: ended by signal SIGSEGV"), std::string::npos)
        << added;
    EXPECT_EQ(added.front(), '2') << added;
    EXPECT_EQ(added.back(), '\n');
  }
}

// A path of `length` bytes to a log in the current directory: "./" over and
// over, then the log's name.
std::string logPathOfLength(size_t length) {
  std::string path;
  while (length - path.size() > 12) path += "./";
  return path + std::string(length - path.size() - 4, 'a') + ".log";
}

// The handler opens the path as it was armed: the longest the system opens
// (PATH_MAX - 1 bytes) is armed and written; one of PATH_MAX bytes has no
// room for its end and is never armed, and nothing is written for it, not
// even to the log armed before.
TEST(FatalEndLine, APathOfPathMaxBytesIsNeverArmedAndNothingIsWritten) {
  ScratchDirectory dir;
  const std::string longest = logPathOfLength(PATH_MAX - 1);
  const std::string tooLong = logPathOfLength(PATH_MAX);
  ASSERT_EQ(longest.size(), static_cast<size_t>(PATH_MAX - 1));
  ASSERT_EQ(tooLong.size(), static_cast<size_t>(PATH_MAX));
  const std::string longestName = longest.substr(longest.rfind('/') + 1);
  const std::string tooLongName = tooLong.substr(tooLong.rfind('/') + 1);
  ASSERT_NE(longestName, tooLongName);

  ASSERT_TRUE(armFatalEndLine(longest, 1234));
  writeFatalEndLine(SIGSEGV);
  const std::string written = dir.read(longestName);
  EXPECT_NE(written.find(" harrowmeldine[1234]: end: ended by signal SIGSEGV, exit status 139"),
            std::string::npos)
      << written;

  EXPECT_FALSE(armFatalEndLine(tooLong, 1234));
  writeFatalEndLine(SIGSEGV);
  EXPECT_EQ(dir.read(longestName), written);
  EXPECT_FALSE(std::filesystem::exists(tooLongName));
  disarmFatalEndLine();
}

}  // namespace
}  // namespace hrmd::testing
