#include "session/main_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "door/line_routines.h"
#include "support/door_fixture.h"

namespace hrmd::testing {
namespace {

TEST(MainMenu, DrawsTheWholeScreen) {
  DoorFixture f;
  f.session.bbsName = "The Harrow BBS";  // 14 characters
  f.session.callerName = "Ann Caller";
  f.session.minutesLeft = 45;
  f.host.queueKey("A");
  EXPECT_EQ(f.run(Place::mainMenu()), Place::keyMenu(SortKey::kNet));
  const std::string o(25, ' ');  // 14 + 14 < 30
  EXPECT_EQ(f.host.transcript(),
            "<CLS>" + std::string(28, ' ') +
                "The Harrow BBS presents\n\n"
                "The Harrowmeldine Door \n\n" +
                o + "(A) Sort By Net              \n" + o + "(B) Sort By Node             \n" + o +
                "(C) Sort By Phone Number     \n" + o + "(D) Sort By Baud Rate        \n" + o +
                "(E) Sort By City             \n" + o + "(F) Sort By BBS Name         \n" + o +
                "(G) Sort By Sysops' Last Name\n" + o + "(H) Harrowmeldine Door Help  \n" + o +
                "(I) Turn Color ON/OFF        \n" + o +
                "(J) Return to The Harrow BBS\n\n"
                "Press Choice  (A to J) \n\n"
                "(Ann Caller, you have 45 minutes remaining)");
  // Colours and centring of the pieces.
  EXPECT_EQ(f.printOf(std::string(28, ' ') + "The Harrow BBS").colour, 5);
  EXPECT_EQ(f.printOf(" presents").colour, 3);
  EXPECT_TRUE(f.printOf("The Harrowmeldine Door ").centred);
  EXPECT_EQ(f.printOf(o + "(A) Sort By Net              ").colour, 7);
  EXPECT_EQ(f.printOf(o + "(J) Return to ").colour, 7);
  EXPECT_EQ(f.printOf("The Harrow BBS").colour, 5);
  const HostOp status = f.printOf("(Ann Caller, you have 45 minutes remaining)");
  EXPECT_TRUE(status.centred);
  EXPECT_EQ(status.name, "write");  // the cursor stays at its end
  EXPECT_EQ(status.colour, 7);
  EXPECT_TRUE(f.printOf("Press Choice  (A to J) ").centred);
}

TEST(MainMenu, IndentsFollowTheBbsName) {
  struct Case {
    std::string bbsName;
    int titleIndent;
    int optionIndent;
  };
  const Case cases[] = {
      {"", 35, 25},                                // 40 − 4.5, and 14 < 30
      {"Ten Chars!", 30, 25},                      // 40 − 9.5; 24 < 30
      {"Sixteen Chars BB", 27, 25},                // 40 − 12.5; 40 − 15
      {"Thirty Characters Long BBS Nam", 20, 18},  // 40 − 19.5; 40 − 22
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.session.bbsName = c.bbsName;
    f.host.queueKey("b");
    EXPECT_EQ(f.run(Place::mainMenu()), Place::keyMenu(SortKey::kNode));
    const std::vector<std::string> lines = f.lines();
    EXPECT_EQ(lines[0], "<CLS>" + spaces(c.titleIndent) + c.bbsName + " presents") << c.bbsName;
    EXPECT_EQ(lines[4], spaces(c.optionIndent) + "(A) Sort By Net              ") << c.bbsName;
    EXPECT_EQ(lines[13], spaces(c.optionIndent) + "(J) Return to " + c.bbsName) << c.bbsName;
  }
  // The thirty-character name's last option line ends at column 62.
  EXPECT_EQ(18 + 14 + 30, 62);
}

TEST(MainMenu, LettersAToGOpenTheirKeyMenusInEitherCase) {
  for (int n = 1; n <= kKeyCount; ++n) {
    for (char base : {'A', 'a'}) {
      DoorFixture f;
      f.host.queueKey(std::string(1, static_cast<char>(base + n - 1)));
      EXPECT_EQ(f.run(Place::mainMenu()), Place::keyMenu(sortKeyFromNumber(n)));
    }
  }
}

TEST(MainMenu, RefusedKeysChangeNothingButRestartTheIdleTimer) {
  DoorFixture f;
  const double start = f.clock.now();
  // Every refused key comes 170 seconds after the one before: none of those
  // stretches reaches a warning, so the caller hears nothing.
  for (const char* key : {"K", "k", "1", " ", "[", "`", "\x1b[A", "\r"}) f.host.queueKey(key, 170);
  f.host.queueKey("c", 170);
  EXPECT_EQ(f.run(Place::mainMenu()), Place::keyMenu(SortKey::kPhone));
  EXPECT_GT(f.clock.now() - start, 1500);  // long past one idle limit
  // After the menu's last print nothing more was sent before the choice.
  const std::vector<HostOp> prints = f.prints();
  EXPECT_EQ(prints.back().text, "(Ann Caller, you have 45 minutes remaining)");
  EXPECT_EQ(f.alerts(), 0);
}

TEST(MainMenu, AnIdleCallerIsWarnedFourTimesThenTimedOut) {
  DoorFixture f;
  const double start = f.clock.now();
  EXPECT_TRUE(f.endsWith(Place::mainMenu(), CallEnd::kIdleTimeOut));
  EXPECT_EQ(f.alerts(), 4);
  EXPECT_GT(f.clock.now() - start, 300);
  EXPECT_LT(f.clock.now() - start, 301);
}

// The host's own waits end with the idle time-out too (the more prompt
// here); the loop turns it into the good-bye as from any waiting screen.
TEST(MainMenu, AnIdleMorePromptInTheHelpEndsInTheGoodbye) {
  DoorFixture f;
  f.host.queueKey("H");
  f.host.outOfKeys = CallEnd::kIdleTimeOut;
  // The good-bye ends the call as an idle time-out, which the log tells apart
  // from a return to the BBS (both exit with status 0).
  EXPECT_EQ(f.endOf([&] { runScreenLoop(f.call, Place::mainMenu()); }), CallEnd::kIdleTimeOut);
  EXPECT_NE(f.host.transcript().find("Good-bye"), std::string::npos);
  EXPECT_EQ(f.host.ops().back().name, "endSession");
}

TEST(MainMenu, ColourHelpAndTheExitQuestion) {
  {
    DoorFixture f;
    f.host.queueKey("I");
    EXPECT_EQ(f.run(Place::mainMenu()), Place::mainMenu());
    EXPECT_EQ(f.session.colourOn, 0);
    f.host.queueKey("i");
    EXPECT_EQ(f.run(Place::mainMenu()), Place::mainMenu());
    EXPECT_EQ(f.session.colourOn, 1);
  }
  {
    DoorFixture f;
    f.host.queueKey("h");
    f.host.queueKey("N");  // ends the help at its first page break
    EXPECT_EQ(f.run(Place::mainMenu()), Place::mainMenu());
    EXPECT_EQ(f.host.ops().back().name, "morePrompt");
  }
  {
    DoorFixture f;
    f.host.queueKey("J");
    f.host.queueKey("n");
    EXPECT_EQ(f.run(Place::mainMenu()), Place::mainMenu());
    EXPECT_NE(f.host.transcript().find("Are you sure you want to exit Harrowmeldine?"),
              std::string::npos);
  }
  {
    DoorFixture f;
    f.host.queueKey("j");
    f.host.queueKey("Y");
    EXPECT_EQ(f.run(Place::mainMenu()), Place::goodbye());
  }
}

}  // namespace
}  // namespace hrmd::testing
