// A whole call of the door over the real host, on the fake clock: how each
// way out of the call ends it, with the exit status the BBS sees.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "door/door.h"
#include "host/end_of_call.h"
#include "host/stream_host.h"
#include "session/run_door.h"
#include "support/fake_clock.h"
#include "support/memory_transport.h"
#include "support/recording_console.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

// The door runs in an empty directory, so it shows the title, then the
// notice that there is no database, and waits for a key.
class CallOverStreamHost : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hrmd-call-XXXXXX";
    dir_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  int run(int16_t minutes, bool ansi = true, bool local = false) {
    StreamHostOptions options;
    options.values = {"Ann Caller", "Test BBS", "Sam", "Sysop", minutes, ansi};
    options.local = local;
    StreamHost host(session, transport, clock, options);
    return runDoor(session, host, clock, console);
  }

  FakeClock clock;
  MemoryTransport transport{clock};
  DoorSession session;
  RecordingConsole console;
  std::filesystem::path previous_;
  std::string dir_;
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
  session.retryCount = 0;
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

}  // namespace
}  // namespace hrmd::testing
