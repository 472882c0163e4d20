#include "session/way_out.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/record_browser.h"
#include "session/main_menu.h"
#include "session/screen_loop.h"
#include "support/door_fixture.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;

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
    // The good-bye returns to the BBS; the call ends as the time-out.
    EXPECT_EQ(f.endOf([&] { runScreenLoop(f.call, Place::mainMenu()); }), CallEnd::kIdleTimeOut)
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
  EXPECT_EQ(f.endOf([&] { sayGoodbye(f.door, f.call.database); }), CallEnd::kReturnToBbs);
  EXPECT_THAT(goodbyeLines(f),
              ElementsAre(op("clearScreen", "", 3), op("writeLine", "", 3),
                          op("write", std::string(10, ' '), 3), op("write", "Good-bye", 1),
                          op("write", ", Abcdefghijk", 7), op("write", ", have a nice day", 7),
                          op("writeLine", " and a better tomorrow", 5),
                          op("write", std::string(17, ' '), 5), op("write", "Ann Lee", 2),
                          op("write", " hopes that you have enjoyed", 6),
                          op("writeLines", " this door", 1).lineEnds(2), op("writeLine", "", 1)));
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
    f.endOf([&] { sayGoodbye(f.door, f.call.database); });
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
  f.call.database.openNodeDatabase(kClassicLayout);
  ASSERT_TRUE(f.call.database.isOpen());
  EXPECT_EQ(f.endOf([&] { sayGoodbye(f.door, f.call.database); }), CallEnd::kReturnToBbs);
  EXPECT_FALSE(f.call.database.isOpen());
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
