// A whole call of the door over the real host, on the fake clock: how each
// way out of the call ends it, with the exit status the BBS sees.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door.h"
#include "host/end_of_call.h"
#include "launch/call_log.h"
#include "search/test_database.h"
#include "session/run_door.h"
#include "support/failing_files.h"
#include "support/fake_clock.h"
#include "support/memory_transport.h"
#include "support/recording_console.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"
#include "support/vterm_screen.h"
#include "terminal/stream_host.h"

namespace hrmd::testing {
namespace {

// The door runs in an empty directory, so it shows the title, then the
// notice that there is no database, and waits for a key.
class CallOverStreamHost : public ::testing::Test {
 protected:
  int run(int16_t minutes, bool ansi = true, bool local = false) {
    StreamHostOptions options;
    options.values = {"Ann Caller", "Test BBS", "Sam", "Sysop", minutes, ansi};
    options.local = local;
    StreamHost host(session, transport, clock, options);
    return exitStatusFor(runDoor(session, host, clock, console, database));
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
    return call.ended(runDoor(session, host, clock, console, database, log));
  }

  FakeClock clock;
  MemoryTransport transport{clock};
  RecordingLog log;
  DoorSession session;
  RecordingConsole console;
  ScratchDirectory dir_;
  TestDatabase database;
};

TEST_F(CallOverStreamHost, AKeyAtTheNoticeReturnsToTheBbsWithStatus0) {
  transport.input("x", 20);
  EXPECT_EQ(run(30), 0);
  EXPECT_TRUE(transport.output().ends_with("Returning to \x1b[1;37mTest BBS\x1b[;0;m"));
}

// A caller who walks away from the notice: four alerts, and after 300
// seconds the return to the BBS, as after a key.
TEST_F(CallOverStreamHost, TheNoticeWithoutAKeyReturnsToTheBbsAfterThreeHundredSeconds) {
  EXPECT_EQ(run(30), 0);
  const std::string& sent = transport.output();
  const size_t notice = sent.find("QUILLBRN.EXE");
  ASSERT_NE(notice, std::string::npos);
  EXPECT_EQ(std::count(sent.begin() + notice, sent.end(), '\a'), 4);  // after the notice's own
  EXPECT_TRUE(sent.ends_with("Returning to \x1b[1;37mTest BBS\x1b[;0;m"));
  // Title 1 + 3 seconds, the wait, the return's 1 second.
  EXPECT_NEAR(clock.now() - 1000.0, 4 + 300.001 + 1, 1e-3);
}

TEST_F(CallOverStreamHost, WithoutAnsiNotOneEscapeSequenceIsSent) {
  transport.input("x", 20);
  EXPECT_EQ(run(30, false), 0);
  EXPECT_EQ(transport.output().find('\x1b'), std::string::npos);
  EXPECT_TRUE(transport.output().ends_with("Returning to Test BBS"));
}

TEST_F(CallOverStreamHost, LocalModeEndsTheDoorsLastLine) {
  transport.input("x", 20);
  EXPECT_EQ(run(30, true, true), 0);
  EXPECT_TRUE(transport.output().ends_with("Returning to \x1b[1;37mTest BBS\x1b[;0;m\r\n"));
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

// Each frame that cannot be sent is one failure the trap continues after:
// the title before its pause, the credits before theirs, the notice, and
// the return line before its pause.
// The door goes back to the BBS without waiting for a key it never showed
// the prompt for.
TEST_F(CallOverStreamHost, ACallerWhoStopsTakingBytesLosesEachFrameAndTheDoorGoesBack) {
  transport.failSends(SendResult::kStalled, 1000);
  EXPECT_EQ(run(30), 0);
  EXPECT_EQ(transport.output(), "");
  EXPECT_EQ(transport.sends(), 4);
  EXPECT_LT(clock.now() - 1000.0, 10);
  EXPECT_TRUE(console.lines.empty());
}

// Ten failed frames in a row are reported; the report cannot reach the
// caller, so the sysop's console has it.
TEST_F(CallOverStreamHost, TenFailedFramesInARowAreReportedOnTheConsole) {
  transport.failSends(SendResult::kStalled, 1000);
  StreamHostOptions options;
  options.values = {"Ann Caller", "Test BBS", "Sam", "Sysop", 30, true};
  StreamHost host(session, transport, clock, options);
  RecordingConsole trapConsole;
  Door door(session, host, clock, trapConsole);
  host.startSession();
  door.passLocation(77);
  for (int i = 0; i < 10; ++i) {
    session.outputText = "lost";
    door.write();
    EXPECT_FALSE(door.pollKey());
  }
  session.outputText = "lost";
  door.write();
  EXPECT_THROW(door.pollKey(), EndOfCall);
  ASSERT_EQ(trapConsole.lines.size(), 3u);
  EXPECT_EQ(trapConsole.lines[0], "Comm Port I/O Error.");
  EXPECT_EQ(trapConsole.lines[2], "Error # 57 in line 77.");
}

// Each way out of a call, as the door log tells it.
const std::vector<TestNode> kBoards = {kFiveBoards[0], kFiveBoards[2]};
// The note of a call that meets the notice of no database, but for its
// end, " in " and the test's directory.
constexpr char kNoDatabase[] = "no database: HMBBS.ALF not found";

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
  for (std::string& note : notes) {
    if (note == kNoDatabase) note += " in " + std::filesystem::current_path().string();
  }
  EXPECT_EQ(log.lines, notes);
  EXPECT_NE(transport.output().find(c.shown), std::string::npos) << c.shown;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, CallLogOverStreamHost,
    ::testing::Values(
        WayOut{"KeyAtTheNotice",
               30,
               [](MemoryTransport& caller) { caller.input("x", 130); },
               0,
               {kNoDatabase, "end: returned to the BBS, exit status 0, lasted 2 minutes"}},
        WayOut{"NoKeyAtTheMainMenu",
               30,
               [](MemoryTransport&) {},
               0,
               {"end: idle time-out, exit status 0, lasted 5 minutes"},
               true},
        // What the caller types is never noted.
        WayOut{"ASearchThenAHangUp",
               30,
               [](MemoryTransport& caller) {
                 caller.input("E", 5);
                 caller.input("2", 1);
                 caller.input("dal\r", 1);
                 caller.hangUp(60);
               },
               3,
               {"end: hang-up or signal, exit status 3, lasted 1 minute"},
               true,
               "Dallas"},
        WayOut{"TimeUsedUp",
               2,
               [](MemoryTransport&) {},
               4,
               {kNoDatabase, "end: time used up, exit status 4, lasted 2 minutes"}},
        WayOut{"HangUp",
               30,
               [](MemoryTransport& caller) { caller.hangUp(1.5); },
               3,
               {"end: hang-up or signal, exit status 3, lasted 0 minutes"}},
        WayOut{"CallerStopsTakingBytes",
               30,
               // Each screen is one frame, so the call reaches the notice's
               // return to the BBS before ten sends in a row have failed.
               [](MemoryTransport& caller) { caller.failSends(SendResult::kStalled, 1000); },
               0,
               {kNoDatabase, "end: returned to the BBS, exit status 0, lasted 0 minutes"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace hrmd::testing
