#include "search/key_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "door/line_routines.h"
#include "support/door_fixture.h"

namespace hrmd::testing {
namespace {

TEST(KeyMenu, EachKeysLinesArePaddedToTheLengthOfItsSearchLine) {
  struct Case {
    SortKey key;
    std::string choiceTwo;
    int pad;
  };
  const Case cases[] = {
      {SortKey::kNet, "(2)=Pick A Specific Net", 0},
      {SortKey::kNode, "(2)=Pick A Specific Node", 1},
      {SortKey::kPhone, "(2)=Pick A Specific Phone Number", 9},
      {SortKey::kBaud, "(2)=Pick A Specific Baud Rate", 6},
      {SortKey::kCity, "(2)=Pick A Specific City", 1},
      {SortKey::kBbs, "(2)=Pick A Specific BBS Name", 5},
      {SortKey::kSysop, "(2)=Pick A Specific Sysops' L.Name", 11},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.host.queueKey("4");
    EXPECT_EQ(f.run(Place::keyMenu(c.key)), Place::mainMenu());
    const std::string pad = spaces(c.pad);
    const std::string name(sortKeyInfo(c.key).displayName);
    EXPECT_EQ(f.host.transcript(), "<CLS>\n( Harrowmeldine - By " + name + " )\n\n" + spaces(25) +
                                       "Total Records in database: 0\n\n" + pad +
                                       "(1)=List All records   \n\n" + c.choiceTwo + "\n\n" + pad +
                                       "(3)=Harrowmeldine Help \n\n" + pad +
                                       "(4)=Return To Main Menu\n\n"
                                       "Press Choice (1 to 4)\n")
        << name;
    // The four option lines are centred by the host at one length.
    for (const std::string& line :
         {pad + "(1)=List All records   ", c.choiceTwo, pad + "(3)=Harrowmeldine Help ",
          pad + "(4)=Return To Main Menu"}) {
      const HostOp op = f.printOf(line);
      EXPECT_TRUE(op.centred) << line;
      EXPECT_EQ(op.colour, 7) << line;
      EXPECT_EQ(line.size(), c.choiceTwo.size()) << line;
    }
    const HostOp prompt = f.printOf("Press Choice (1 to 4)");
    EXPECT_TRUE(prompt.centred);
    EXPECT_EQ(prompt.colour, 2);
  }
}

TEST(KeyMenu, ChoicesLeadToListAllSearchHelpAndTheMainMenu) {
  struct Case {
    std::string key;
    Place next;
  };
  const Case cases[] = {
      {"1", Place::listAll(SortKey::kCity)},
      {"2", Place::searchEntry(SortKey::kCity)},
      {"4", Place::mainMenu()},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    // Refused keys first: 5, 0, a letter, Enter and an arrow key.
    for (const char* refused : {"5", "0", "x", "\r", "\x1b[B"}) f.host.queueKey(refused);
    f.host.queueKey(c.key);
    EXPECT_EQ(f.run(Place::keyMenu(SortKey::kCity)), c.next) << c.key;
    EXPECT_EQ(f.prints().back().text, "Press Choice (1 to 4)") << c.key;
  }
  // Help, then the same key's menu (not the main menu).
  DoorFixture f;
  f.host.queueKey("3");
  f.host.queueKey("N");  // ends the help at its first page break
  EXPECT_EQ(f.run(Place::keyMenu(SortKey::kBaud)), Place::keyMenu(SortKey::kBaud));
  EXPECT_EQ(f.host.ops().back().name, "morePrompt");
}

TEST(KeyMenu, AKeyRestartsTheIdleTimer) {
  DoorFixture f;
  const double start = f.clock.now();
  f.host.queueKey("9", 250);  // after three warnings
  EXPECT_TRUE(f.endsWith(Place::keyMenu(SortKey::kNet), CallEnd::kIdleTimeOut));
  // Three warnings before the key, all four again after it, then the
  // time-out 300 seconds after the key.
  EXPECT_EQ(f.alerts(), 7);
  EXPECT_GT(f.clock.now() - start, 550);
}

}  // namespace
}  // namespace hrmd::testing
