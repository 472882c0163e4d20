// A whole call of the door over the real host, on the fake clock: how each
// way out of the call ends it, with the exit status the BBS sees.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/door_log.h"
#include "host/stream_host.h"
#include "search/test_database.h"
#include "session/run_door.h"
#include "support/fake_clock.h"
#include "support/memory_transport.h"
#include "support/recording_console.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

// The door runs in an empty directory, so it shows the title, then the
// notice that there is no database, and waits for a key.
class CallOverStreamHost : public ::testing::Test {
 protected:
  int run(int16_t minutes) {
    StreamHostOptions options;
    options.values = {"Ann Caller", "Test BBS", "Sam", "Sysop", minutes, true};
    StreamHost host(session, transport, clock, options);
    return exitStatusFor(runDoor(session, host, clock, console));
  }

  // The call as main runs it with a log: its start, runDoor, its end.
  int runLogged(int16_t minutes) {
    StreamHostOptions options;
    options.values = {"Ann Caller", "Test BBS", "Sam", "Sysop", minutes, true};
    StreamHost host(session, transport, clock, options);
    CommandLine line;
    line.dropFile = "/bbs/node1/DOOR32.SYS";
    CallLog call(log, clock);
    call.started(line, options.values);
    return call.ended(runDoor(session, host, clock, console, log));
  }

  FakeClock clock;
  MemoryTransport transport{clock};
  RecordingLog log;
  DoorSession session;
  RecordingConsole console;
  ScratchDirectory dir_;
};

TEST_F(CallOverStreamHost, AKeyAtTheNoticeReturnsToTheBbsWithStatus0) {
  transport.input("x", 20);
  EXPECT_EQ(run(30), 0);
  EXPECT_TRUE(transport.output().ends_with("Returning to \x1b[1;37mTest BBS\x1b[;0;m"));
}

TEST_F(CallOverStreamHost, TimeRunningOutEndsTheCallWithStatus4AndOneLine) {
  EXPECT_EQ(run(1), 4);
  EXPECT_NEAR(clock.now() - 1000.0, 60, 0.1);
  VtermScreen screen;
  screen.feed(transport.output());
  const int row = screen.findRow(std::string(StreamHost::kTimeUpLine));
  ASSERT_GE(row, 0) << screen.text();
  EXPECT_EQ(screen.row(row), StreamHost::kTimeUpLine);
  EXPECT_EQ(screen.cursorRow(), row + 1);
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(CallOverStreamHost, AHangUpEndsTheCallWithStatus3) {
  transport.hangUp(1.5);  // during the title's pause
  EXPECT_EQ(run(30), 3);
  EXPECT_LT(clock.now() - 1000.0, 1.7);
  EXPECT_EQ(transport.output().find("database"), std::string::npos);
}

TEST_F(CallOverStreamHost, ACallerWhoStopsTakingBytesIsReportedAndTheDoorEnds) {
  transport.failSends(SendResult::kStalled, 1000);
  EXPECT_EQ(run(30), 1);
  // The report could not reach the caller, so the sysop's console has it.
  ASSERT_EQ(console.lines.size(), 3u);
  EXPECT_EQ(console.lines[0], "Comm Port I/O Error.");
}

// Each way out of a call, as the door log tells it.
const std::vector<TestNode> kBoards = {
    {"101", "  1", "999-555-0187", " 96", "Dallas", "Alpha BBS", "Ann Smith", "Smith"},
    {"201", " 13", "999-501-1111", "96 ", "Dalton", "Gamma Board", "Cy Smithers", "Smithers"},
};

struct WayOut {
  const char* name;
  int16_t minutes;
  void (*caller)(MemoryTransport&);
  int status;
  std::vector<std::string> notes;  // after the start
  bool database = false;           // a database in the directory: the main menu comes
  const char* shown = "";          // a text the caller saw on the way
};

void PrintTo(const WayOut& c, std::ostream* os) {
  *os << c.name;
}

class CallLogOverStreamHost : public CallOverStreamHost,
                              public ::testing::WithParamInterface<WayOut> {};

TEST_P(CallLogOverStreamHost, NotesTheStartAndHowTheCallEndedWithItsExitStatusAndMinutes) {
  const WayOut& c = GetParam();
  if (c.database) writeTestDatabase(kBoards);
  c.caller(transport);
  EXPECT_EQ(runLogged(c.minutes), c.status);
  std::vector<std::string> notes = {"start: caller \"Ann Caller\", DOOR32.SYS, " +
                                    std::to_string(c.minutes) + " minutes left"};
  notes.insert(notes.end(), c.notes.begin(), c.notes.end());
  EXPECT_EQ(log.lines, notes);
  EXPECT_NE(transport.output().find(c.shown), std::string::npos) << c.shown;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, CallLogOverStreamHost,
    ::testing::Values(
        WayOut{"KeyAtTheNotice",
               30,
               [](MemoryTransport& t) { t.input("x", 130); },
               0,
               {"end: returned to the BBS, exit status 0, lasted 2 minutes"}},
        WayOut{"NoKeyAtTheMainMenu",
               30,
               [](MemoryTransport&) {},
               0,
               {"end: idle time-out, exit status 0, lasted 5 minutes"},
               true},
        // What the caller types is never noted.
        WayOut{"ASearchThenAHangUp",
               30,
               [](MemoryTransport& t) {
                 t.input("E", 5);
                 t.input("2", 1);
                 t.input("dal\r", 1);
                 t.hangUp(60);
               },
               3,
               {"end: hang-up or signal, exit status 3, lasted 1 minute"},
               true,
               "Dallas"},
        WayOut{"TimeUsedUp",
               2,
               [](MemoryTransport&) {},
               4,
               {"end: time used up, exit status 4, lasted 2 minutes"}},
        WayOut{"HangUp",
               30,
               [](MemoryTransport& t) { t.hangUp(1.5); },
               3,
               {"end: hang-up or signal, exit status 3, lasted 0 minutes"}},
        WayOut{
            "CallerStopsTakingBytes",
            30,
            [](MemoryTransport& t) { t.failSends(SendResult::kStalled, 1000); },
            1,
            {"failure: Comm Port I/O Error.",
             "failure: Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
             "failure: Error # 57 in line 110.", "end: failure, exit status 1, lasted 0 minutes"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hrmd::testing
