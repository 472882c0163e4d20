#include "screens/exit_question.h"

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

const std::string kQuestionLead(19, ' ');
TEST(ConfirmExit, AsksTheQuestionAndLeavesThePromptLineUnended) {
  DoorFixture f;
  f.session.colour = 7;
  f.host.queueKey("N");
  EXPECT_EQ(confirmExit(f.door), ExitAnswer::kStay);
  EXPECT_THAT(f.host.ops(),
              ElementsAre(op("writeLines", "", 7).lineEnds(2),
                          op("write", kQuestionLead + "Are you sure you want to exit ", 1),
                          op("write", "Harrowmeldine", 7), op("writeLines", "?", 1).lineEnds(2),
                          op("write", "Press (Y) or (N)", 2).centred()));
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
    EXPECT_EQ(confirmExit(f.door), c.answer) << c.keys.back();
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
    EXPECT_EQ(mainMenu(f.door), c.next) << c.keys.size();
    EXPECT_EQ(f.host.ops().back(), op("write", "Press (Y) or (N)", 2).centred());
  }
}

TEST(ConfirmExit, FromTheBrowserNResumesTheBrowserAndYGoesToTheGoodbye) {
  struct Case {
    const char* answer;
    Place next;
  } cases[] = {
      {"N", Place::resume()},
      {"n", Place::resume()},
      {"Y", Place::goodbye()},
      {"y", Place::goodbye()},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.write("HRMD.DAT", std::string(95, 'x'));
    DoorFixture f;
    f.call.database.openNodeDatabase(kClassicLayout);
    f.selection().key = SortKey::kCity;
    f.selection().origin = Place::keyMenu(SortKey::kCity);
    f.selection().records.clear();
    f.selection().records.append(1);
    f.host.queueKey("E");
    f.host.queueKey(c.answer);
    EXPECT_EQ(enterBrowser(f.door, f.call.database, f.selection(), f.browser()), c.next)
        << c.answer;
    EXPECT_EQ(f.host.ops().back(), op("write", "Press (Y) or (N)", 2).centred()) << c.answer;
    // Nothing closed: a declined exit goes back to the same open database.
    EXPECT_TRUE(f.call.database.isOpen()) << c.answer;
  }
}

TEST(ConfirmExit, EveryKeyRestartsTheIdleTimer) {
  DoorFixture f;
  // Four ignored keys 170 seconds apart: 680 seconds in all, never 180
  // without a key.
  for (const char* key : {"x", "z", " ", "q"}) f.host.queueKey(key, 170);
  f.host.queueKey("N", 170);
  EXPECT_EQ(confirmExit(f.door), ExitAnswer::kStay);
  EXPECT_EQ(f.bareAlerts(), 0);
  EXPECT_GT(f.clock.now() - 1000.0, 680.0);
}

TEST(ConfirmExit, NoKeyForFiveMinutesGivesFourAlertsThenTheTimeOut) {
  DoorFixture f;
  const double start = f.clock.now();
  EXPECT_EQ(f.endOf([&] { confirmExit(f.door); }), CallEnd::kIdleTimeOut);
  EXPECT_EQ(f.bareAlerts(), 4);
  const double waited = f.clock.now() - start;
  EXPECT_GT(waited, 300.0);
  EXPECT_LT(waited, 300.2);
}

}  // namespace
}  // namespace hrmd::testing
