#include "errors/error_trap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "door/door.h"
#include "host/end_of_call.h"
#include "support/recording_console.h"
#include "support/recording_host.h"
#include "support/recording_log.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct TrapFixture {
  TrapFixture() : host(session, clock), trap(session, host, console, log) {
    session.programName = "Harrowmeldine";
    session.hostReady = 1;
  }
  // The texts of the host's writeLine operations, in order.
  std::vector<std::string> hostLines() const {
    std::vector<std::string> lines;
    for (const HostOp& op : host.ops()) {
      if (op.name == "writeLine") lines.push_back(op.text);
    }
    return lines;
  }
  DoorSession session;
  FakeClock clock;
  RecordingHost host;
  RecordingConsole console;
  RecordingLog log;
  ErrorTrap trap;
};

// What the door log holds after a report of these three lines.
std::vector<std::string> failureNotes(const std::vector<std::string>& reportLines) {
  std::vector<std::string> notes;
  for (const std::string& line : reportLines) notes.push_back("failure: " + line);
  return notes;
}

enum class Outcome { kContinueAfter, kRetry, kReported };

struct TrapCase {
  const char* name;
  int16_t error;
  int16_t expectedBefore;
  int16_t retryBefore;
  Outcome outcome;
  int16_t expectedAfter;
  int16_t retryAfter;
  const char* message;  // first report line, for kReported
};

void PrintTo(const TrapCase& c, std::ostream* os) {
  *os << c.name;
}

class ErrorTrapTable : public ::testing::TestWithParam<TrapCase> {};

TEST_P(ErrorTrapTable, FollowsTheErrorTable) {
  const TrapCase& c = GetParam();
  TrapFixture f;
  f.session.expectedError = c.expectedBefore;
  f.session.retryCount = c.retryBefore;
  Outcome outcome = Outcome::kReported;
  try {
    outcome = f.trap.handle(c.error, 600) == TrapResult::kRetry ? Outcome::kRetry
                                                                : Outcome::kContinueAfter;
  } catch (const EndOfCall& end) {
    EXPECT_EQ(end.reason, CallEnd::kAborted);
  }
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(f.session.expectedError, c.expectedAfter);
  EXPECT_EQ(f.session.retryCount, c.retryAfter);
  EXPECT_THAT(f.console.lines, IsEmpty());
  if (c.outcome == Outcome::kReported) {
    const std::vector<std::string> report = {
        c.message, "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
        "Error # " + std::to_string(c.error) + " in line 600."};
    EXPECT_EQ(f.hostLines(), report);
    EXPECT_EQ(f.log.lines, failureNotes(report));
    EXPECT_EQ(f.host.ops().back().name, "abortSession");
  } else {
    EXPECT_THAT(f.log.lines, IsEmpty());
  }
  const bool waited = !f.host.ops().empty() && f.host.ops().back().name == "retryWait";
  EXPECT_EQ(waited, c.outcome == Outcome::kRetry);
  if (waited) {
    EXPECT_EQ(f.host.ops().back().count, 3);
    EXPECT_EQ(f.session.retryDelay, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorTrapTable,
    ::testing::Values(
        TrapCase{"NotFoundExpected", 53, 53, 7, Outcome::kContinueAfter, 1, 7, ""},
        TrapCase{"NotFoundUnexpected", 53, 0, 0, Outcome::kReported, 53, -1, "File not found."},
        TrapCase{"NotFoundWhile70", 53, 70, 0, Outcome::kReported, 53, -1, "File not found."},
        TrapCase{"BadFileMode", 54, 54, 0, Outcome::kReported, 54, -1,
                 "Bad file mode or file not open."},
        TrapCase{"CommExpectedFirst", 57, 57, 0, Outcome::kContinueAfter, 1, 1, ""},
        TrapCase{"CommExpectedNinth", 57, 57, 9, Outcome::kContinueAfter, 1, 10, ""},
        TrapCase{"CommExpectedTenth", 57, 57, 10, Outcome::kReported, 57, -1,
                 "Comm Port I/O Error."},
        TrapCase{"CommUnexpected", 57, 0, 0, Outcome::kReported, 57, -1, "Comm Port I/O Error."},
        TrapCase{"DiskFull", 61, 61, 0, Outcome::kReported, 61, -1, "Disk is full!"},
        TrapCase{"PastEnd", 62, 62, 0, Outcome::kReported, 62, -1, "Input past end of file."},
        TrapCase{"BadRecordWhile70", 63, 70, 0, Outcome::kRetry, 70, 1, ""},
        TrapCase{"BadRecordWhile70Last", 63, 70, 49, Outcome::kRetry, 70, 50, ""},
        TrapCase{"BadRecordWhile70Spent", 63, 70, 50, Outcome::kReported, 63, -1,
                 "Bad record number."},
        TrapCase{"BadRecordWhile63", 63, 63, 0, Outcome::kReported, 63, -1, "Bad record number."},
        TrapCase{"BadFileName", 64, 64, 0, Outcome::kReported, 64, -1, "Bad file name specified."},
        TrapCase{"DeniedExpected", 70, 70, 0, Outcome::kRetry, 70, 1, ""},
        TrapCase{"DeniedSpent", 70, 70, 50, Outcome::kReported, 70, -1, "Permission denied."},
        TrapCase{"DeniedUnexpected", 70, 0, 0, Outcome::kReported, 70, -1, "Permission denied."},
        TrapCase{"PathFileAccess", 75, 75, 0, Outcome::kReported, 75, -1,
                 "Path/File access error."},
        TrapCase{"PathNotFound", 76, 76, 0, Outcome::kReported, 76, -1, "Path not found."},
        TrapCase{"Unlisted", 5, 5, 0, Outcome::kReported, 5, -1, "Unknown error."}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ErrorTrap, NotFoundRecoverySendsThePendingTextAsALine) {
  TrapFixture f;
  f.session.expectedError = 53;
  f.session.outputText = "pending";
  EXPECT_EQ(f.trap.handle(53, 10), TrapResult::kContinueAfter);
  EXPECT_THAT(f.hostLines(), ElementsAre("pending"));
  // Whatever hostReady says, the line goes through the host.
  f.session.hostReady = 0;
  f.session.expectedError = 53;
  EXPECT_EQ(f.trap.handle(53, 10), TrapResult::kContinueAfter);
  EXPECT_THAT(f.hostLines(), ElementsAre("pending", ""));
}

TEST(ErrorTrap, ReportGoesToTheConsoleWhileTheHostIsNotReady) {
  TrapFixture f;
  f.session.hostReady = 0;
  EXPECT_THROW(f.trap.handle(70, 0), EndOfCall);
  EXPECT_THAT(f.console.lines,
              ElementsAre("Permission denied.",
                          "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
                          "Error # 70 in line 0."));
  EXPECT_TRUE(f.session.outputText.empty());
  EXPECT_THAT(f.hostLines(), IsEmpty());
}

TEST(ErrorTrap, NegativeNumbersAreShownSigned) {
  TrapFixture f;
  EXPECT_THROW(f.trap.handle(-2, 15), EndOfCall);
  EXPECT_THAT(f.hostLines(), ElementsAre("Unknown error.", ::testing::_, "Error #-2 in line 15."));
}

TEST(ErrorTrap, AHostThatFailsWhileReportingFallsBackToTheConsole) {
  TrapFixture f;
  f.host.failPrints(57, 1000);  // every print fails, again and again
  EXPECT_THROW(f.trap.handle(62, 620), EndOfCall);
  const std::vector<std::string> report = {
      "Input past end of file.",
      "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
      "Error # 62 in line 620."};
  EXPECT_EQ(f.console.lines, report);
  // The log has the report wherever the caller's terminal let it go.
  EXPECT_EQ(f.log.lines, failureNotes(report));
  EXPECT_EQ(f.session.expectedError, 62);
  EXPECT_EQ(f.session.retryCount, -1);
}

// The one mechanism every operation goes through: a retried step runs again
// from its start; an abandoned one lets the next step run.
TEST(Guarded, RetriesFromTheStartAndContinuesAfter) {
  TrapFixture f;
  Door door(f.session, f.host, f.clock, f.console);
  int attempts = 0;
  f.session.expectedError = 70;
  bool done = door.guarded(810, [&] {
    ++attempts;
    if (attempts < 4) throw OperationFailed(70);
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(attempts, 4);
  EXPECT_EQ(f.session.retryCount, 3);
  EXPECT_DOUBLE_EQ(f.clock.totalSlept(), 9.0);

  f.session.expectedError = 57;
  f.session.retryCount = 0;
  int after = 0;
  done = door.guarded(820, [&] { throw OperationFailed(57); });
  ++after;
  EXPECT_FALSE(done);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(f.session.expectedError, 1);
}

TEST(Guarded, FiftyRetriesThenTheReport) {
  TrapFixture f;
  Door door(f.session, f.host, f.clock, f.console);
  f.session.expectedError = 70;
  int attempts = 0;
  EXPECT_THROW(door.guarded(830,
                            [&] {
                              ++attempts;
                              throw OperationFailed(70);
                            }),
               EndOfCall);
  EXPECT_EQ(attempts, 51);
  EXPECT_THAT(f.hostLines(),
              ElementsAre("Permission denied.", ::testing::_, "Error # 70 in line 830."));
}

TEST(Guarded, HostOperationsReportTheLastLocationPassed) {
  TrapFixture f;
  Door door(f.session, f.host, f.clock, f.console);
  door.passLocation(200);
  f.host.failPrints(57, 1);
  EXPECT_THROW(door.write(), EndOfCall);
  EXPECT_THAT(f.hostLines(),
              ElementsAre("Comm Port I/O Error.", ::testing::_, "Error # 57 in line 200."));
}

}  // namespace
}  // namespace hrmd::testing
