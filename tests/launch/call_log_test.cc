#include "launch/call_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/fake_clock.h"
#include "support/recording_log.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;

TEST(DoorLog, TheStartNamesTheCallerHowTheCallCameAndTheMinutesLeft) {
  const struct {
    const char* dropFile;
    bool local;
    int16_t minutes;
    const char* text;
  } cases[] = {
      {"/sbbs/node1/DOOR32.SYS", false, 45,
       "start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left"},
      {"/bbs/node3/door.sys", false, 1, "start: caller \"Ann Caller\", DOOR.SYS, 1 minute left"},
      {"dorinfo3.def", false, 20, "start: caller \"Ann Caller\", DORINFO3.DEF, 20 minutes left"},
      {"", true, 60, "start: caller \"Ann Caller\", local mode, 60 minutes left"},
      {"", false, 60, "start: caller \"Ann Caller\", no drop file, 60 minutes left"},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.dropFile = c.dropFile;
    line.local = c.local;
    CallValues values;
    values.callerName = "Ann Caller";
    values.minutesLeft = c.minutes;
    EXPECT_EQ(callStartText(line, values), c.text);
  }
}

TEST(DoorLog, QuotesAndBackslashesInTheCallersNameAreEscapedSoItCannotForgeFields) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {R"(Ann", DOOR32.SYS, 999 minutes left; end: x)",
       R"(start: caller "Ann\", DOOR32.SYS, 999 minutes left; end: x", DOOR.SYS, 45 minutes left)"},
      // A backslash at the end would otherwise escape the closing quote.
      {R"(Eve\)", R"(start: caller "Eve\\", DOOR.SYS, 45 minutes left)"},
      {R"(\")", R"(start: caller "\\\"", DOOR.SYS, 45 minutes left)"},
      {"", R"(start: caller "", DOOR.SYS, 45 minutes left)"},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.dropFile = "DOOR.SYS";
    CallValues values;
    values.callerName = c.name;
    values.minutesLeft = 45;
    EXPECT_EQ(callStartText(line, values), c.text) << c.name;
  }
}

TEST(DoorLog, TheEndSaysHowTheCallEndedItsExitStatusAndTheWholeMinutesItLasted) {
  const struct {
    CallEnd how;
    double seconds;
    const char* text;
  } cases[] = {
      {CallEnd::kReturnToBbs, 754, "end: returned to the BBS, exit status 0, lasted 12 minutes"},
      {CallEnd::kIdleTimeOut, 359.9, "end: idle time-out, exit status 0, lasted 5 minutes"},
      {CallEnd::kTimeUp, 2700, "end: time used up, exit status 4, lasted 45 minutes"},
      {CallEnd::kHungUp, 60, "end: hang-up or signal, exit status 3, lasted 1 minute"},
      {CallEnd::kAborted, 59.9, "end: failure, exit status 1, lasted 0 minutes"},
  };
  for (const auto& c : cases) EXPECT_EQ(callEndText(c.how, c.seconds), c.text);
}

TEST(DoorLog, KeysDroppedPastTheTypeAheadAreCounted) {
  EXPECT_EQ(droppedKeysText(1), "type-ahead full: 1 key dropped");
  EXPECT_EQ(droppedKeysText(10485504), "type-ahead full: 10485504 keys dropped");
}

TEST(DoorLog, ACallIsTimedFromItsStartToItsEnd) {
  FakeClock clock;
  RecordingLog log;
  CallLog call(log, clock);
  CommandLine line;
  line.dropFile = "/sbbs/node2/DOOR.SYS";
  CallValues values;
  values.callerName = "Bob Jones";
  values.minutesLeft = 30;
  clock.advance(100);  // the door's own start-up before the call counts nothing
  call.started(line, values);
  clock.advance(6 * 60 + 5);
  EXPECT_EQ(call.ended(CallEnd::kIdleTimeOut), 0);
  EXPECT_THAT(log.lines, ElementsAre("start: caller \"Bob Jones\", DOOR.SYS, 30 minutes left",
                                     "end: idle time-out, exit status 0, lasted 6 minutes"));
}

}  // namespace
}  // namespace hrmd::testing
