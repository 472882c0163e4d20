#include "door/waiting.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "host/end_of_call.h"
#include "support/recording_console.h"
#include "support/recording_host.h"

namespace hrmd::testing {
namespace {

struct WaitFixture {
  explicit WaitFixture(double start = 1000.0)
      : clock(start), host(session, clock), door(session, host, clock, console) {
    session.hostReady = 1;
  }
  int alerts() const {
    int n = 0;
    for (const HostOp& op : host.ops()) n += op.alert && op.text.empty() ? 1 : 0;
    return n;
  }
  DoorSession session;
  FakeClock clock;
  RecordingHost host;
  RecordingConsole console;
  Door door;
};

// One idleCheck after `idle` seconds with `warnings` already given.
struct IdleCase {
  double idle;
  int warningsBefore;
  bool keyTyped;
  int warningsAfter;
  bool alert;
  bool timedOut;
};

TEST(IdleCheck, WarnsOncePerLimitAndTimesOutAfterThreeHundredSeconds) {
  const IdleCase cases[] = {
      {180.0, 0, false, 0, false, false},
      {180.001, 0, false, 1, true, false},
      {200.0, 1, false, 1, false, false},
      {210.5, 1, false, 2, true, false},
      {241.0, 2, false, 3, true, false},
      {271.0, 3, false, 4, true, false},
      {299.0, 4, false, 4, false, false},
      {300.0, 4, false, 4, false, false},
      {300.001, 4, false, 4, false, true},
      {300.001, 0, false, 0, false, true},
      // Long idle with none given yet: only the first warning, one per check.
      {275.0, 0, false, 1, true, false},
      // A key typed: the warning (if due) is given, then the stretch restarts.
      {190.0, 0, true, 0, true, false},
  };
  for (const IdleCase& c : cases) {
    WaitFixture f;
    beginInputWait(f.door);
    f.door.idle.warnings = c.warningsBefore;
    if (c.keyTyped) f.session.keyText = "x";
    f.clock.advance(c.idle);
    bool timedOut = false;
    try {
      idleCheck(f.door);
    } catch (const EndOfCall& end) {
      timedOut = end.reason == CallEnd::kIdleTimeOut;
    }
    EXPECT_EQ(timedOut, c.timedOut) << c.idle;
    EXPECT_EQ(f.door.idle.warnings, c.warningsAfter) << c.idle;
    EXPECT_EQ(f.alerts(), c.alert ? 1 : 0) << c.idle;
    if (c.keyTyped) {
      EXPECT_EQ(f.door.idle.startTime, f.clock.now());
    }
  }
}

TEST(IdleCheck, AnIdleWaitSleepsToEachWarningThenTimesOut) {
  WaitFixture f(86395.0);  // a few seconds before midnight makes no difference
  beginInputWait(f.door);
  const double start = f.clock.now();
  std::vector<double> alertTimes;
  int polls = 0;
  bool timedOut = false;
  while (!timedOut) {
    pollForKey(f.door);
    ++polls;
    const int before = f.alerts();
    try {
      idleCheck(f.door);
    } catch (const EndOfCall&) {
      timedOut = true;
    }
    if (f.alerts() > before) alertTimes.push_back(f.clock.now() - start);
  }
  // One wait to each warning and one to the time-out, each asking for the
  // moment just past its limit.
  EXPECT_EQ(polls, 5);
  const double limits[] = {180, 210, 240, 270, 300};
  ASSERT_EQ(f.clock.deadlines().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(f.clock.deadlines()[i] - start, limits[i] + IdleTimer::kPastLimit, 1e-6);
  }
  ASSERT_EQ(alertTimes.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(alertTimes[i], limits[i]);
    EXPECT_LT(alertTimes[i], limits[i] + 0.01);
  }
  EXPECT_GT(f.clock.now() - start, 300);
  EXPECT_LT(f.clock.now() - start, 300.01);
}

TEST(IdleCheck, AKeyWakesThePollAndTheNextDeadlineStartsFromIt) {
  WaitFixture f;
  beginInputWait(f.door);
  const double start = f.clock.now();
  f.host.queueKey("x", 100);
  EXPECT_EQ(pollForKey(f.door), "x");
  idleCheck(f.door);
  f.session.keyText.clear();
  pollForKey(f.door);
  ASSERT_EQ(f.clock.deadlines().size(), 2u);
  EXPECT_NEAR(f.clock.deadlines()[0] - start, 180.001, 1e-6);
  EXPECT_NEAR(f.clock.deadlines()[1] - start, 280.001, 1e-6);
}

TEST(IdleCheck, TypedTextKeepsACallerFromTimingOut) {
  WaitFixture f;
  beginInputWait(f.door);
  f.session.lineText = "D";
  // With text typed the poll has no idle deadline: it sleeps until the
  // next key, however long that takes.
  f.host.queueKey("a", 500);
  EXPECT_EQ(pollForLineKey(f.door), "a");
  EXPECT_NO_THROW(idleCheck(f.door));
  ASSERT_EQ(f.clock.deadlines().size(), 1u);
  EXPECT_EQ(f.clock.deadlines()[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(f.alerts(), 0);
  EXPECT_EQ(f.session.lineText, "Da");
}

TEST(IdleCheck, AKeyRestartsTheStretchAndClearsTheWarnings) {
  WaitFixture f;
  beginInputWait(f.door);
  f.clock.advance(185);
  idleCheck(f.door);
  EXPECT_EQ(f.door.idle.warnings, 1);
  restartIdleTimer(f.door);
  EXPECT_EQ(f.door.idle.warnings, 1);  // unchanged until the next check sees the key
  f.session.keyText = "K";
  idleCheck(f.door);
  EXPECT_EQ(f.door.idle.warnings, 0);
  f.session.keyText.clear();
  f.clock.advance(200);
  idleCheck(f.door);
  EXPECT_EQ(f.door.idle.warnings, 1);
}

TEST(Waiting, BeginInputWaitEmptiesTheInputState) {
  WaitFixture f;
  f.session.keyText = "x";
  f.session.lineText = "abc";
  f.door.idle.warnings = 3;
  beginInputWait(f.door);
  EXPECT_EQ(f.session.keyText, "");
  EXPECT_EQ(f.session.lineText, "");
  EXPECT_EQ(f.door.idle.warnings, 0);
  EXPECT_EQ(f.door.idle.startTime, f.clock.now());
}

}  // namespace
}  // namespace hrmd::testing
