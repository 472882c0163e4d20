#include "screens/title_credits.h"

#include <gtest/gtest.h>

#include "door/door.h"
#include "support/memory_transport.h"
#include "support/recording_console.h"
#include "support/vterm_screen.h"
#include "terminal/stream_host.h"

namespace hrmd::testing {
namespace {

// A clock that notes how much the caller had been sent when each pause
// began.
class WatchingClock : public FakeClock {
 public:
  void waitUntil(double deadline, double woken) override {
    // Only waits that sleep, not the host's looks at the input.
    if (transport && deadline > now()) sentAtSleep.push_back(transport->output().size());
    FakeClock::waitUntil(deadline, woken);
  }
  MemoryTransport* transport = nullptr;
  std::vector<size_t> sentAtSleep;
};

struct TitleFixture {
  TitleFixture()
      : transport(clock),
        host(session, transport, clock, StreamHostOptions{}),
        door(session, host, clock, console) {
    clock.transport = &transport;
    session.versionText = "5.2";
    host.startSession();
    transport.clearOutput();
  }
  DoorSession session;
  WatchingClock clock;
  MemoryTransport transport;
  StreamHost host;
  RecordingConsole console;
  Door door;
};

TEST(TitleAndCredits, LinesColumnsAndColoursAsTheCallerSeesThem) {
  TitleFixture f;
  showTitleAndCredits(f.door);
  f.host.flush();
  VtermScreen screen;
  screen.feed(f.transport.output());

  // Row, text, first column, colour of its first character.
  const struct {
    int row;
    const char* text;
    int column;
    int colour;
  } lines[] = {
      {0, "Harrowmeldine Door", 31, 7},
      {1, "Version  ", 34, 6},
      {1, "5.2", 43, 3},
      {3, "Free ", 30, 1},
      {3, "door made by", 35, 7},
      {3, ":", 47, 6},
      {4, "Marguerite Quillan-Harrow", 27, 3},
      {5, "1187 Brennock Lane", 31, 5},
      {6, "Harrowgate Falls, OR 97999", 27, 6},
      {7, "Voice: (503) 555-0143", 29, 7},
      {9, "Compiled using Door Patch 3.8", 25, 2},
  };
  for (const auto& line : lines) {
    EXPECT_EQ(screen.find(line.row, line.text), line.column) << line.text;
    EXPECT_EQ(screen.colourAt(line.row, line.column), line.colour) << line.text;
  }
  EXPECT_EQ(screen.row(1), std::string(34, ' ') + "Version  5.2");
  EXPECT_EQ(screen.row(3), std::string(30, ' ') + "Free door made by:");
  EXPECT_EQ(screen.row(2), "");
  EXPECT_EQ(screen.row(8), "");
  EXPECT_EQ(screen.row(10), "");
  // The block ends with the cursor at the start of the line after the empty
  // one, and colour 2 is current.
  EXPECT_EQ(screen.cursorRow(), 11);
  EXPECT_EQ(screen.cursorCol(), 0);
  EXPECT_EQ(f.session.colour, 2);
}

TEST(TitleAndCredits, TheCreditsComeOneSecondAfterTheTitle) {
  TitleFixture f;
  showTitleAndCredits(f.door);
  EXPECT_NEAR(f.clock.totalSlept(), 1.0, 1e-9);
  // Everything sent before the pause is the title, its version and the empty
  // line; the credits come after it.
  ASSERT_FALSE(f.clock.sentAtSleep.empty());
  const std::string before = f.transport.output().substr(0, f.clock.sentAtSleep.front());
  EXPECT_NE(before.find("5.2\r\n\r\n"), std::string::npos);
  EXPECT_EQ(before.find("door made by"), std::string::npos);
}

TEST(TitleAndCredits, OnlyTheLastThreeCharactersOfTheVersionAreShown) {
  TitleFixture f;
  f.session.versionText = "v10.5.2";
  showTitleAndCredits(f.door);
  f.host.flush();
  VtermScreen screen;
  screen.feed(f.transport.output());
  EXPECT_EQ(screen.row(1), std::string(34, ' ') + "Version  5.2");
}

}  // namespace
}  // namespace hrmd::testing
