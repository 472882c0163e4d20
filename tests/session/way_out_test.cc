#include "session/way_out.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/record_browser.h"
#include "nodedb/scratch_directory.h"
#include "session/door_fixture.h"
#include "session/main_menu.h"
#include "session/screen_loop.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;

const std::string kQuestionLead(19, ' ');

TEST(ConfirmExit, AsksTheQuestionAndLeavesThePromptLineUnended) {
  DoorFixture f;
  f.session.colour = 7;
  f.host.queueKey("N");
  EXPECT_EQ(confirmExit(f.state), ExitAnswer::kStay);
  EXPECT_THAT(
      f.host.ops(),
      ElementsAre(op("writeLines", "", 7, false, false, 2),
                  op("write", kQuestionLead + "Are you sure you want to exit ", 1),
                  op("write", "Harrowmeldine", 7), op("writeLines", "?", 1, false, false, 2),
                  op("write", "Press (Y) or (N)", 2, true)));
  EXPECT_EQ(f.session.promptFlag, 1);
  const std::string question = kQuestionLead + "Are you sure you want to exit Harrowmeldine?";
  EXPECT_EQ(question.size(), 63u);
  EXPECT_EQ(f.host.transcript(), "\n\n" + question + "\n\nPress (Y) or (N)");
}

TEST(ConfirmExit, TakesYAndNInEitherCaseAndIgnoresEveryOtherKey) {
  struct Case {
    std::vector<std::string> keys;
    ExitAnswer answer;
  } cases[] = {
      {{"Y"}, ExitAnswer::kLeave},
      {{"y"}, ExitAnswer::kLeave},
      {{"N"}, ExitAnswer::kStay},
      {{"n"}, ExitAnswer::kStay},
      // Each key is taken alone: the first key of a typed word decides.
      {{"y", "e", "s"}, ExitAnswer::kLeave},
      {{"n", "o"}, ExitAnswer::kStay},
      {{"x", " ", "\r", "\x1b[A", "Q", "1", "y"}, ExitAnswer::kLeave},
      {{"j", "J", "E", "N"}, ExitAnswer::kStay},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    for (const std::string& key : c.keys) f.host.queueKey(key);
    EXPECT_EQ(confirmExit(f.state), c.answer) << c.keys.back();
    // Ignored keys change nothing on the screen: the five prints of the
    // question are all there is.
    EXPECT_EQ(f.host.ops().size(), 5u) << c.keys.back();
  }
}

TEST(ConfirmExit, FromTheMainMenuNGoesBackToTheMenuAndYToTheGoodbye) {
  struct Case {
    std::vector<std::string> keys;
    Place next;
  } cases[] = {
      {{"J", "x", "N"}, Place::mainMenu()},
      {{"j", "n"}, Place::mainMenu()},
      {{"J", "Y"}, Place::goodbye()},
      {{"j", "\r", "y"}, Place::goodbye()},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    for (const std::string& key : c.keys) f.host.queueKey(key);
    EXPECT_EQ(mainMenu(f.state), c.next) << c.keys.size();
    EXPECT_EQ(f.host.ops().back(), op("write", "Press (Y) or (N)", 2, true));
    EXPECT_EQ(f.state.exitOrigin, ExitOrigin::kMainMenu);
  }
}

TEST(ConfirmExit, FromTheBrowserNResumesTheBrowserAndYGoesToTheGoodbye) {
  struct Case {
    const char* answer;
    Place next;
  } cases[] = {
      {"N", Place::resume(SortKey::kCity)},
      {"n", Place::resume(SortKey::kCity)},
      {"Y", Place::goodbye()},
      {"y", Place::goodbye()},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.write("HRMD.DAT", std::string(95, 'x'));
    DoorFixture f;
    f.state.database.openNodeDatabase();
    f.state.currentKey = SortKey::kCity;
    f.state.browseOrigin = Place::keyMenu(SortKey::kCity);
    f.state.selection.clear();
    f.state.selection.append(1);
    f.host.queueKey("E");
    f.host.queueKey(c.answer);
    EXPECT_EQ(enterBrowser(f.state), c.next) << c.answer;
    EXPECT_EQ(f.host.ops().back(), op("write", "Press (Y) or (N)", 2, true)) << c.answer;
    // A declined exit leaves the main menu as the origin of the next one.
    EXPECT_EQ(f.state.exitOrigin,
              c.next == Place::goodbye() ? ExitOrigin::kBrowser : ExitOrigin::kMainMenu)
        << c.answer;
    // Nothing closed: a declined exit goes back to the same open database.
    EXPECT_TRUE(f.state.database.isOpen()) << c.answer;
  }
}

TEST(ConfirmExit, EveryKeyRestartsTheIdleTimer) {
  DoorFixture f;
  // Four ignored keys 170 seconds apart: 680 seconds in all, never 180
  // without a key.
  for (const char* key : {"x", "z", " ", "q"}) f.host.queueKey(key, 170);
  f.host.queueKey("N", 170);
  EXPECT_EQ(confirmExit(f.state), ExitAnswer::kStay);
  EXPECT_EQ(f.bareAlerts(), 0);
  EXPECT_GT(f.clock.now() - 1000.0, 680.0);
}

TEST(ConfirmExit, NoKeyForFiveMinutesGivesFourAlertsThenTheTimeOut) {
  DoorFixture f;
  const double start = f.clock.now();
  EXPECT_EQ(f.endOf([&] { confirmExit(f.state); }), CallEnd::kIdleTimeOut);
  EXPECT_EQ(f.bareAlerts(), 4);
  const double waited = f.clock.now() - start;
  EXPECT_GT(waited, 300.0);
  EXPECT_LT(waited, 300.2);
}

TEST(IdleTimeOut, AtTheExitQuestionOrTheHelpsClosingPromptTheCallerGetsTheGoodbye) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // from the main menu to the waiting prompt
    std::string prompt;
  } cases[] = {
      {"exit question", {"J"}, "Press (Y) or (N)"},
      {"help's closing prompt",
       {"H", "Y", "Y", "Y"},
       "Press <ENTER> to repeat Help or <E> to end..."},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    for (const std::string& key : c.keys) f.host.queueKey(key);
    EXPECT_EQ(f.endOf([&] { runScreenLoop(f.state, Place::mainMenu()); }), CallEnd::kReturnToBbs)
        << c.name;
    const int prompt = f.indexOf("write", c.prompt);
    const int goodbye = f.indexOf("write", "Good-bye");
    ASSERT_GE(prompt, 0) << c.name;
    ASSERT_GT(goodbye, prompt) << c.name;
    int alerts = 0;
    for (int i = prompt; i < goodbye; ++i) alerts += f.host.ops()[i].alert ? 1 : 0;
    EXPECT_EQ(alerts, 4) << c.name;
    EXPECT_EQ(f.host.ops()[goodbye - 3].name, "clearScreen") << c.name;
    EXPECT_EQ(f.host.ops().back().name, "endSession") << c.name;
  }
}

// The good-bye up to the title block: the ops of its two lines.
std::vector<HostOp> goodbyeLines(const DoorFixture& f) {
  const std::vector<HostOp>& ops = f.host.ops();
  const int title = f.indexOf("writeLine", "Harrowmeldine Door");
  return {ops.begin(), ops.begin() + (title < 0 ? 0 : title)};
}

TEST(SayGoodbye, SendsBothLinesInTheirColoursThenTheTitleBlockAndTheLastText) {
  DoorFixture f;
  f.session.callerName = "Abcdefghijk";  // 11 characters: a measure of 60
  f.session.sysopFirstName = "Ann";
  f.session.sysopLastName = "Lee";  // a measure of 45
  f.session.colour = 3;
  EXPECT_EQ(f.endOf([&] { sayGoodbye(f.state); }), CallEnd::kReturnToBbs);
  EXPECT_THAT(
      goodbyeLines(f),
      ElementsAre(op("clearScreen", "", 3), op("writeLine", "", 3),
                  op("write", std::string(10, ' '), 3), op("write", "Good-bye", 1),
                  op("write", ", Abcdefghijk", 7), op("write", ", have a nice day", 7),
                  op("writeLine", " and a better tomorrow", 5),
                  op("write", std::string(17, ' '), 5), op("write", "Ann Lee", 2),
                  op("write", " hopes that you have enjoyed", 6),
                  op("writeLines", " this door", 1, false, false, 2), op("writeLine", "", 1)));
  const std::string lines = "<CLS>\n" + std::string(10, ' ') +
                            "Good-bye, Abcdefghijk, have a nice day and a better tomorrow\n" +
                            std::string(17, ' ') +
                            "Ann Lee hopes that you have enjoyed this door\n\n\n";
  EXPECT_EQ(f.host.transcript().substr(0, lines.size()), lines);

  // The title block follows; its last line leaves colour 2 for
  // "Returning to ", and the BBS name with the attribute reset is the last
  // text the door sends before it ends.
  const std::vector<HostOp>& ops = f.host.ops();
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[ops.size() - 3], op("write", "Returning to ", 2));
  EXPECT_EQ(ops[ops.size() - 2], op("write", "Test BBS\x1b[;0;m", 7));
  EXPECT_EQ(ops.back().name, "endSession");
  EXPECT_LT(f.indexOf("writeLines", "Compiled using Door Patch 3.8"),
            f.indexOf("write", "Returning to "));
  // One second in the title block, one after it, one before the end.
  EXPECT_NEAR(f.clock.totalSlept(), 3.0, 1e-6);
}

TEST(SayGoodbye, CentresEachLineByHandOnItsWholeText) {
  struct Case {
    std::string caller;
    std::string first;
    std::string last;
    int indent1;  // 0: no indent sent
    int indent2;
    std::string sysop;  // the name as the second line shows it
  } cases[] = {
      {"Abcdefghijk", "Ann", "Lee", 10, 17, "Ann Lee"},  // 60 and 45 (17.5 rounded down)
      {"Jo", "", "", 14, 21, ""},                        // 51 (14.5) and 38, no sysop name
      // A one-word name (DOOR.SYS or DORINFO without a last name): one space.
      {"Jo", "Sysop", "", 14, 18, "Sysop"},  // 43 (18.5)
      {"Jo", "", "Sysop", 14, 18, "Sysop"},
      // 31 characters make a measure of 80: indent 0. 32 make 81: the
      // indent would be negative, so none.
      {"Abcdefghijklmnopqrstuvwxyz12345", "Abcdefghijklmnopqrst", "Abcdefghijklmnopqrst", 0, 0,
       "Abcdefghijklmnopqrst Abcdefghijklmnopqrst"},
      {"Abcdefghijklmnopqrstuvwxyz123456", "Abcdefghijklmnopqrstu", "Abcdefghijklmnopqrstu", 0, 0,
       "Abcdefghijklmnopqrstu Abcdefghijklmnopqrstu"},
      {std::string(200, 'x'), "", std::string(100, 'y'), 0, 0, std::string(100, 'y')},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.session.callerName = c.caller;
    f.session.sysopFirstName = c.first;
    f.session.sysopLastName = c.last;
    f.endOf([&] { sayGoodbye(f.state); });
    const std::string& sysop = c.sysop;
    std::vector<std::string> lines;
    std::string transcript = f.host.transcript();
    size_t at = transcript.find('\n') + 1;  // past the screen's empty first line
    for (int i = 0; i < 2; ++i) {
      size_t end = transcript.find('\n', at);
      lines.push_back(transcript.substr(at, end - at));
      at = end + 1;
    }
    EXPECT_EQ(lines[0], std::string(c.indent1, ' ') + "Good-bye, " + c.caller +
                            ", have a nice day and a better tomorrow")
        << c.caller;
    EXPECT_EQ(lines[1],
              std::string(c.indent2, ' ') + sysop + " hopes that you have enjoyed this door")
        << c.caller;
    // No indent means no print for it, not an empty one.
    const std::vector<HostOp> ops = goodbyeLines(f);
    EXPECT_EQ(ops[2].text, c.indent1 > 0 ? std::string(c.indent1, ' ') : "Good-bye") << c.caller;
  }
}

TEST(SayGoodbye, ClosesTheDataFile) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", std::string(95, ' '));
  DoorFixture f;
  f.state.database.openNodeDatabase();
  ASSERT_TRUE(f.state.database.isOpen());
  EXPECT_EQ(f.endOf([&] { sayGoodbye(f.state); }), CallEnd::kReturnToBbs);
  EXPECT_FALSE(f.state.database.isOpen());
}

TEST(ReturnToBbs, KeepsTheCurrentColourThenSendsTheNameWithTheResetAndEnds) {
  DoorFixture f;
  f.session.colour = 1;
  f.session.bbsName = "The Harrow Demo BBS";
  EXPECT_EQ(f.endOf([&] { returnToBbs(f.door); }), CallEnd::kReturnToBbs);
  EXPECT_THAT(f.host.ops(),
              ElementsAre(op("write", "Returning to ", 1),
                          op("write", "The Harrow Demo BBS\x1b[;0;m", 7), op("endSession", "", 0)));
  EXPECT_NEAR(f.clock.totalSlept(), 1.0, 1e-6);
}

}  // namespace
}  // namespace hrmd::testing
