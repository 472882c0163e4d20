#include "search/notices.h"

#include <gtest/gtest.h>

#include <string>

#include "door/line_routines.h"
#include "search/test_database.h"
#include "support/door_fixture.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

TEST(KeyBanner, InheritsTheColourLeftCurrentAndShowsTheTotal) {
  ScratchDirectory dir;
  writeTestDatabase({{"101", "1", "999-555-0101", " 96", "Dallas", "One", "A B", "B"},
                     {"102", "2", "999-555-0102", "144", "Boston", "Two", "C D", "D"}});
  DoorFixture f;
  f.openDatabase();
  for (int colour : {7, 5, 2}) {
    f.host.clearOps();
    f.session.colour = colour;
    showKeyBanner(f.door, SortKey::kSysop, f.call.database.recordCount());
    EXPECT_EQ(f.host.transcript(), "<CLS>\n( Harrowmeldine - By Sysops' Last Name )\n\n" +
                                       spaces(25) + "Total Records in database: 2\n\n");
    const HostOp banner = f.printOf("( Harrowmeldine - By Sysops' Last Name )");
    EXPECT_EQ(banner.colour, colour);
    EXPECT_TRUE(banner.centred);
    EXPECT_EQ(f.printOf(spaces(25) + "Total Records in database:").colour, 5);
    EXPECT_EQ(f.printOf(" 2").colour, 7);
    EXPECT_EQ(f.session.colour, 7);
  }
}

TEST(PartialEntriesNotice, TwoLinesInTheirColours) {
  DoorFixture f;
  showPartialEntriesNotice(f.door);
  EXPECT_EQ(f.host.transcript(), "Partial entries are acceptable!\n\n" + spaces(19) +
                                     "See Harrowmeldine's Help for more details!\n\n");
  EXPECT_TRUE(f.printOf("Partial entries are acceptable!").centred);
  EXPECT_EQ(f.printOf(spaces(19) + "See ").colour, 2);
  EXPECT_EQ(f.printOf("Harrowmeldine's Help").colour, 7);
  EXPECT_EQ(f.printOf(" for more details!").colour, 2);
  EXPECT_EQ(f.session.colour, 2);
}

TEST(EntryTemplate, TheEntryStartsUnderTheFirstDash) {
  struct Case {
    SortKey key;
    int width;
    int openColumn;  // 1-based column of "("
  };
  const Case cases[] = {
      {SortKey::kNet, 3, 38},    {SortKey::kNode, 3, 38},  {SortKey::kPhone, 13, 33},
      {SortKey::kBaud, 3, 38},   {SortKey::kCity, 13, 33}, {SortKey::kBbs, 20, 30},
      {SortKey::kSysop, 20, 30},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    showEntryTemplate(f.door, c.key, kClassicLayout);
    const std::vector<std::string> lines = f.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], spaces(c.openColumn - 1) + "(" + std::string(c.width, '-') + ")");
    // The cursor waits at the column of the first dash.
    EXPECT_EQ(lines[1], spaces(c.openColumn));
    EXPECT_EQ(f.printOf(std::string(c.width, '-')).colour, 5);
    EXPECT_EQ(f.session.colour, 7);
  }
}

TEST(NoMatchNotice, IndentAlertAndAKeyWait) {
  struct Case {
    std::string text;
    int indent;
  };
  const Case cases[] = {{"DALL", 25}, {std::string(22, 'X'), 16}, {"DAL", 25}, {"", 27}};
  for (const Case& c : cases) {
    DoorFixture f;
    f.host.queueKey("z");
    showNoMatchNotice(f.door, c.text);
    EXPECT_EQ(f.host.transcript(),
              "\n" + spaces(c.indent) + "There are no matches for <BEL>" + c.text + "\n\n");
    EXPECT_EQ(f.printOf(spaces(c.indent) + "There are no matches for ").colour, 1);
    EXPECT_EQ(f.host.ops().back().name, "waitForKey");
    EXPECT_EQ(f.alerts(), 1);
  }
  // Nothing happens until the caller presses a key.
  DoorFixture f;
  f.host.queueKey("q", 1000);
  const double start = f.clock.now();
  showNoMatchNotice(f.door, "X");
  EXPECT_GE(f.clock.now() - start, 1000);
}

}  // namespace
}  // namespace hrmd::testing
