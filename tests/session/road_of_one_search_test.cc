// The road of one search, from the main menu to the return to the BBS,
// through the real host over an in-memory connection, as the caller's
// terminal shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "host/end_of_call.h"
#include "search/test_database.h"
#include "session/call.h"
#include "session/screen_loop.h"
#include "support/failing_files.h"
#include "support/memory_transport.h"
#include "support/recording_console.h"
#include "support/scratch_directory.h"
#include "support/vterm_screen.h"
#include "terminal/stream_host.h"

namespace hrmd::testing {
namespace {

const std::vector<TestNode>& kBoards = kFiveBoards;

StreamHostOptions callOptions() {
  StreamHostOptions options;
  options.values = {"Ann Caller", "The Harrow BBS", "Sam", "Sysop", 45, true};
  return options;
}

struct Road {
  Road()
      : transport(clock),
        host(session, transport, clock, callOptions()),
        door(session, host, clock, console),
        call(door, database) {
    writeTestDatabase(kBoards);
    session.programName = "Harrowmeldine";
    host.startSession();
    call.database.openNodeDatabase(kClassicLayout);
  }
  // The caller types `keys`; the place runs and the terminal shows its output.
  Place run(const Place& place, const std::string& keys) {
    if (!keys.empty()) transport.input(keys);
    Place next = runPlace(call, place);
    host.flush();  // what the next place's first wait would send
    screen.feed(transport.takeOutput());
    return next;
  }
  // The text from column `col` of row `r`, `length` characters.
  std::string at(int r, int col, size_t length) const { return screen.row(r).substr(col, length); }

  ScratchDirectory dir;
  FakeClock clock;
  MemoryTransport transport;
  DoorSession session;
  StreamHost host;
  RecordingConsole console;
  Door door;
  TestDatabase database;
  Call call;
  VtermScreen screen;
};

TEST(RoadOfOneSearch, FromTheMainMenuThroughACitySearchBackToTheBbs) {
  Road road;
  VtermScreen& screen = road.screen;

  // E at the main menu opens the CITY menu.
  ASSERT_EQ(road.run(Place::mainMenu(), "E"), Place::keyMenu(SortKey::kCity));
  EXPECT_EQ(screen.row(0), std::string(28, ' ') + "The Harrow BBS presents");
  EXPECT_EQ(screen.colourAt(0, 28), 5);
  EXPECT_EQ(screen.colourAt(0, 43), 3);
  EXPECT_EQ(screen.row(2), std::string(28, ' ') + "The Harrowmeldine Door");
  EXPECT_EQ(screen.row(8), std::string(25, ' ') + "(E) Sort By City");
  EXPECT_EQ(screen.row(13), std::string(25, ' ') + "(J) Return to The Harrow BBS");
  EXPECT_EQ(screen.colourAt(13, 39), 5);
  EXPECT_EQ(screen.row(15), std::string(28, ' ') + "Press Choice  (A to J)");
  EXPECT_EQ(screen.row(17), std::string(18, ' ') + "(Ann Caller, you have 45 minutes remaining)");

  // The CITY menu: banner, total and the four choices; 2 opens the search.
  ASSERT_EQ(road.run(Place::keyMenu(SortKey::kCity), "2"), Place::searchEntry(SortKey::kCity));
  EXPECT_EQ(screen.row(1), std::string(26, ' ') + "( Harrowmeldine - By City )");
  EXPECT_EQ(screen.row(3), std::string(25, ' ') + "Total Records in database: 5");
  EXPECT_EQ(screen.colourAt(3, 25), 5);
  EXPECT_EQ(screen.colourAt(3, 52), 7);
  // Lines of 24 characters, the common ones led by one space of pad.
  EXPECT_EQ(screen.row(5), std::string(29, ' ') + "(1)=List All records");
  EXPECT_EQ(screen.row(7), std::string(28, ' ') + "(2)=Pick A Specific City");
  EXPECT_EQ(screen.row(11), std::string(29, ' ') + "(4)=Return To Main Menu");
  EXPECT_EQ(screen.row(13), std::string(29, ' ') + "Press Choice (1 to 4)");
  EXPECT_EQ(screen.colourAt(13, 29), 2);

  // The search entry: the note, the prompt and the template; dal and Enter.
  ASSERT_EQ(road.run(Place::searchEntry(SortKey::kCity), "dal\r"), Place::browse());
  EXPECT_EQ(screen.row(1), std::string(26, ' ') + "( Harrowmeldine - By City )");
  EXPECT_EQ(screen.row(5), std::string(24, ' ') + "Partial entries are acceptable!");
  EXPECT_EQ(screen.row(7), std::string(19, ' ') + "See Harrowmeldine's Help for more details!");
  EXPECT_EQ(screen.colourAt(7, 23), 7);
  EXPECT_EQ(screen.row(9),
            std::string(10, ' ') + "Type in desired City, leave blank to exit, and Press (ENTER)");
  EXPECT_EQ(screen.colourAt(9, 10), 2);
  EXPECT_EQ(screen.row(11), std::string(32, ' ') + "(-------------)");
  EXPECT_EQ(screen.colourAt(11, 33), 5);
  EXPECT_EQ(screen.row(12), std::string(33, ' ') + "dal");
  EXPECT_EQ(screen.row(14), std::string(29, ' ') + "Working! Please Wait!");
  EXPECT_EQ(screen.colourAt(14, 29), 7);
  EXPECT_EQ(screen.colourAt(14, 38), 1);

  // The browser: the summary, the first match, then N through the matches
  // and round to the first again with the end notice; A goes back.
  ASSERT_EQ(road.run(Place::browse(), "NNNA"), Place::searchEntry(SortKey::kCity));
  const std::vector<std::string> seen = screen.history();
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(seen[0], "");
  EXPECT_EQ(seen[1], std::string(27, '='));
  EXPECT_EQ(seen[2], "    Records Selected: 3");
  EXPECT_EQ(seen[3], "    Sorted by: City");
  EXPECT_EQ(seen[4], std::string(27, '='));
  EXPECT_EQ(seen[5], "");
  int heading = 0;
  for (const std::string& line : seen) {
    heading += line == "Net    Node     Phone Number     Baud     Selection #" ? 1 : 0;
  }
  EXPECT_EQ(heading, 4);
  EXPECT_EQ(screen.bells(), 1);
  const int notice = screen.findRow(">>> end of search data <<<");
  ASSERT_GE(notice, 0);
  EXPECT_EQ(screen.colourAt(notice, 0), 4);
  EXPECT_EQ(screen.row(notice - 1), "");
  EXPECT_EQ(screen.row(notice + 1), "");
  const int values = notice + 3;
  EXPECT_EQ(screen.row(notice + 2), "Net    Node     Phone Number     Baud     Selection #");
  EXPECT_EQ(screen.colourAt(notice + 2, 0), 1);
  EXPECT_EQ(screen.row(values), "101      1      999-555-0187      9600    1 of 3");
  for (int col : {0, 7, 16, 33}) EXPECT_EQ(screen.colourAt(values, col), 7) << col;
  EXPECT_EQ(screen.colourAt(values, 42), 6);  // the selection number
  EXPECT_EQ(screen.colourAt(values, 44), 2);  // " of"
  EXPECT_EQ(screen.colourAt(values, 47), 6);  // the count
  EXPECT_EQ(screen.row(values + 1), "City            BBS Name                  Sysop Name");
  EXPECT_EQ(screen.row(values + 2), "Dallas          Alpha BBS                 Ann Smith");
  EXPECT_EQ(screen.colourAt(values + 2, 0), 5);  // the key's own field
  EXPECT_EQ(screen.colourAt(values + 2, 16), 7);
  EXPECT_EQ(screen.colourAt(values + 2, 42), 7);
  EXPECT_EQ(screen.row(values + 3), "");
  EXPECT_EQ(screen.row(values + 4), "45 min. Press (N, P, R, H/?, E, C, M, Another City)");
  EXPECT_EQ(screen.colourAt(values + 4, 0), 6);
  EXPECT_EQ(screen.colourAt(values + 4, 3), 2);
  EXPECT_EQ(screen.colourAt(values + 4, 15), 6);
  EXPECT_EQ(screen.colourAt(values + 4, 45), 6);  // the space after "Another"
  EXPECT_EQ(screen.colourAt(values + 4, 46), 5);
  EXPECT_EQ(screen.colourAt(values + 4, 50), 5);
  EXPECT_EQ(screen.cursorRow(), values + 4);  // the prompt line stays open
  EXPECT_EQ(screen.cursorCol(), 51);

  // An empty entry goes back to the CITY menu, 4 to the main menu.
  ASSERT_EQ(road.run(Place::searchEntry(SortKey::kCity), "\r"), Place::keyMenu(SortKey::kCity));
  ASSERT_EQ(road.run(Place::keyMenu(SortKey::kCity), "4"), Place::mainMenu());
  EXPECT_EQ(screen.row(1), std::string(26, ' ') + "( Harrowmeldine - By City )");

  // J asks, Y says good-bye and the caller is back at the BBS.
  ASSERT_EQ(road.run(Place::mainMenu(), "JY"), Place::goodbye());
  EXPECT_EQ(screen.row(0), std::string(28, ' ') + "The Harrow BBS presents");
  EXPECT_GE(screen.findRow("Are you sure you want to exit Harrowmeldine?"), 0);
  try {
    road.run(Place::goodbye(), "");
    ADD_FAILURE() << "the good-bye came back";
  } catch (const EndOfCall& end) {
    EXPECT_EQ(end.reason, CallEnd::kReturnToBbs);
  }
  screen.feed(road.transport.takeOutput());
  EXPECT_GE(screen.findRow("Good-bye, Ann Caller, have a nice day and a better tomorrow"), 0);
  EXPECT_GE(screen.findRow("Returning to The Harrow BBS"), 0);
}

}  // namespace
}  // namespace hrmd::testing
