#include "door/line_routines.h"

#include <gtest/gtest.h>

#include "support/recording_console.h"
#include "support/recording_host.h"

namespace hrmd::testing {
namespace {

TEST(HandIndent, HalvesAreRoundedDownAndNeverBelowZero) {
  const struct {
    int base, length, indent;
  } cases[] = {
      {40, 19, 30},  // a 10-character BBS name and " presents": 30.5
      {40, 9, 35},   // an empty BBS name: 35.5
      {40, 60, 10}, {40, 45, 17}, {40, 80, 0},  {40, 81, 0}, {40, 200, 0}, {39, 3, 37},
      {40, 3, 38},  {39, 13, 32}, {40, 13, 33}, {27, 4, 25}, {27, 22, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(handIndent(c.base, c.length), c.indent) << c.base << " " << c.length;
  }
}

struct PrintFixture {
  PrintFixture() : host(session, clock), door(session, host, clock, console) {}
  DoorSession session;
  FakeClock clock;
  RecordingHost host;
  RecordingConsole console;
  Door door;
};

TEST(LineRoutines, EachRoutineSendsPendingTextFirstAndLeavesNothing) {
  PrintFixture f;
  leavePending(f.door, 7, "====");
  printParagraph(f.door, 1, "Net");
  ASSERT_EQ(f.host.ops().size(), 1u);
  EXPECT_EQ(f.host.ops()[0], op("writeLines", "====Net", 1).lineEnds(2));
  EXPECT_TRUE(f.session.outputText.empty());

  printCentredLine(f.door, 2, "centred");
  EXPECT_EQ(f.host.ops()[1], op("writeLine", "centred", 2).centred());
  printCentredParagraph(f.door, kSameColour, "again");
  EXPECT_EQ(f.host.ops()[2], op("writeLines", "again", 2).centred().lineEnds(2));
  printLine(f.door, 5, "plain");
  EXPECT_EQ(f.host.ops()[3], op("writeLine", "plain", 5));
  EXPECT_EQ(f.session.centreNext, 0);
}

TEST(LineRoutines, ToggleColourFlipsOnlyZeroAndOne) {
  DoorSession s;
  const struct { int before, after; } cases[] = {{1, 0}, {0, 1}, {2, 2}, {-1, -1}};
  for (const auto& c : cases) {
    s.colourOn = c.before;
    toggleColour(s);
    EXPECT_EQ(s.colourOn, c.after);
  }
}

}  // namespace
}  // namespace hrmd::testing
