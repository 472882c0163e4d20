#include "errors/error_trap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "door/door.h"
#include "errors/trap_table.h"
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

// The failure table: every row and its limits, and what matches no row.
TEST(TrapTable, DecidesByNumberMarkerAndRetryCount) {
  using A = TrapAction;
  const struct {
    const char* name;
    int16_t error;
    int16_t marker;
    int retryCount;
    TrapAction action;
  } cases[] = {
      {"not found, prepared", 53, 53, 7, A::kSendPendingAndGoOn},
      {"not found, unprepared", 53, 0, 0, A::kReport},
      {"not found, prepared for 70", 53, 70, 0, A::kReport},
      {"bad file mode", 54, 54, 0, A::kReport},
      {"comm port, first", 57, 57, 0, A::kContinueAfter},
      {"comm port, tenth", 57, 57, 9, A::kContinueAfter},
      {"comm port, eleventh", 57, 57, 10, A::kReport},
      {"comm port, unprepared", 57, 0, 0, A::kReport},
      {"disk full", 61, 61, 0, A::kReport},
      {"past the end", 62, 62, 0, A::kReport},
      {"bad record, prepared for 70", 63, 70, 0, A::kRetryAfterWait},
      {"bad record, fiftieth", 63, 70, 49, A::kRetryAfterWait},
      {"bad record, fifty-first", 63, 70, 50, A::kReport},
      {"bad record, prepared for 63", 63, 63, 0, A::kReport},
      {"bad file name", 64, 64, 0, A::kReport},
      {"denied, prepared", 70, 70, 0, A::kRetryAfterWait},
      {"denied, fifty-first", 70, 70, 50, A::kReport},
      {"denied, unprepared", 70, 0, 0, A::kReport},
      {"path or file access", 75, 75, 0, A::kReport},
      {"path not found", 76, 76, 0, A::kReport},
      {"unlisted", 5, 5, 0, A::kReport},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trapAction(c.error, c.marker, c.retryCount), c.action) << c.name;
  }
}

// The check that keeps a second row for one number from lying dead behind
// the first, which trapAction would never reach.
TEST(TrapTable, ASecondRowForOneNumberIsRefused) {
  constexpr TrapRow kTwoRowsFor70[] = {
      {53, 53, 0, TrapAction::kSendPendingAndGoOn},
      {70, 70, 50, TrapAction::kRetryAfterWait},
      {70, 0, 0, TrapAction::kContinueAfter},
  };
  static_assert(!eachNumberHasOneRow(kTwoRowsFor70));
  static_assert(eachNumberHasOneRow(std::span(kTwoRowsFor70).first(2)));
}

// Each action as the trap carries it out, and the report word for word.
TEST(ErrorTrap, CarriesOutEachActionOfTheTable) {
  const struct {
    int16_t error;
    Prepared prepared;
    const char* message;  // the first report line; empty when not reported
  } cases[] = {
      {57, {57, 3}, ""},
      {70, {70, 0}, ""},
      {53, {0, 0}, "File not found."},
      {54, {0, 0}, "Bad file mode or file not open."},
      {57, {57, 10}, "Comm Port I/O Error."},
      {61, {0, 0}, "Disk is full!"},
      {62, {0, 0}, "Input past end of file."},
      {63, {63, 0}, "Bad record number."},
      {64, {0, 0}, "Bad file name specified."},
      {70, {70, 50}, "Permission denied."},
      {75, {0, 0}, "Path/File access error."},
      {76, {0, 0}, "Path not found."},
      {5, {0, 0}, "Unknown error."},
  };
  for (const auto& c : cases) {
    TrapFixture f;
    const std::string name = std::to_string(c.error);
    const bool reported = *c.message != '\0';
    TrapResult result = TrapResult::kContinueAfter;
    bool ended = false;
    try {
      result = f.trap.handle(c.error, 600, c.prepared);
    } catch (const EndOfCall& end) {
      ended = true;
      EXPECT_EQ(end.reason, CallEnd::kAborted) << name;
    }
    EXPECT_EQ(ended, reported) << name;
    EXPECT_THAT(f.console.lines, IsEmpty()) << name;
    if (reported) {
      const std::vector<std::string> report = {
          c.message, "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
          "Error # " + name + " in line 600."};
      EXPECT_EQ(f.hostLines(), report) << name;
      EXPECT_EQ(f.log.lines, failureNotes(report)) << name;
      ASSERT_FALSE(f.host.ops().empty()) << name;
      EXPECT_EQ(f.host.ops().back().name, "abortSession") << name;
      continue;
    }
    EXPECT_THAT(f.log.lines, IsEmpty()) << name;
    const bool retried = c.prepared.marker == 70;
    EXPECT_EQ(result, retried ? TrapResult::kRetry : TrapResult::kContinueAfter) << name;
    if (retried) {
      // The pause before the retry, and nothing sent.
      ASSERT_EQ(f.host.ops().size(), 1u) << name;
      EXPECT_EQ(f.host.ops()[0].name, "retryWait") << name;
      EXPECT_EQ(f.host.ops()[0].count, 3) << name;
    } else {
      EXPECT_THAT(f.host.ops(), IsEmpty()) << name;
    }
  }
}

TEST(ErrorTrap, NotFoundRecoverySendsThePendingTextAsALine) {
  TrapFixture f;
  f.session.outputText = "pending";
  EXPECT_EQ(f.trap.handle(53, 10, {53, 0}), TrapResult::kContinueAfter);
  EXPECT_THAT(f.hostLines(), ElementsAre("pending"));
  // Whatever hostReady says, the line goes through the host.
  f.session.hostReady = 0;
  EXPECT_EQ(f.trap.handle(53, 10, {53, 0}), TrapResult::kContinueAfter);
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
}

// The one mechanism every operation goes through: a retried step runs again
// from its start; an abandoned one lets the next step run.
TEST(Guarded, RetriesFromTheStartAndContinuesAfter) {
  TrapFixture f;
  Door door(f.session, f.host, f.clock, f.console);
  int attempts = 0;
  bool done = door.guarded(810, [&] {
    ++attempts;
    if (attempts < 4) throw OperationFailed(70, Prepared{70, 0});
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(attempts, 4);
  EXPECT_DOUBLE_EQ(f.clock.totalSlept(), 9.0);

  int after = 0;
  done = door.guarded(820, [&] { throw OperationFailed(57, Prepared{57, 0}); });
  ++after;
  EXPECT_FALSE(done);
  EXPECT_EQ(after, 1);
  // Unprepared, the same failure is reported.
  EXPECT_THROW(door.guarded(830, [&] { throw OperationFailed(57); }), EndOfCall);
}

TEST(Guarded, FiftyRetriesThenTheReport) {
  TrapFixture f;
  Door door(f.session, f.host, f.clock, f.console);
  int attempts = 0;
  EXPECT_THROW(door.guarded(830,
                            [&] {
                              ++attempts;
                              throw OperationFailed(70, Prepared{70, 0});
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
