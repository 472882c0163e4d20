#include "browser/selection_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "door/line_routines.h"
#include "support/door_fixture.h"

namespace hrmd::testing {
namespace {

TEST(SelectionSummary, TheRulesAreFourLongerThanTheLongerLine) {
  struct Case {
    int count;
    SortKey key;
    int ruleLength;
  };
  const Case cases[] = {
      {25, SortKey::kCity, 28},     // 20 + 8 against 15 + 8
      {1500, SortKey::kSysop, 36},  // 22 + 8 against 28 + 8
      {5, SortKey::kNode, 27},      // 19 + 8 against 15 + 8
  };
  for (const Case& c : cases) {
    DoorFixture f;
    showSelectionSummary(f.door, c.count, c.key);
    const std::string rule(c.ruleLength, '=');
    const std::string name(sortKeyInfo(c.key).displayName);
    EXPECT_EQ(f.host.transcript(), "\n" + rule + "\n    Records Selected:" + signedForm(c.count) +
                                       "\n    Sorted by: " + name + "\n");
    // The closing rule waits, in colour 7, for the next print.
    EXPECT_EQ(f.session.outputText, rule);
    EXPECT_EQ(f.session.colour, 7);
    EXPECT_EQ(f.printOf(rule).colour, 7);
    EXPECT_EQ(f.printOf("    Records Selected:").colour, 2);
    EXPECT_EQ(f.printOf(signedForm(c.count)).colour, 6);
    EXPECT_EQ(f.printOf("    Sorted by: ").colour, 2);
    EXPECT_EQ(f.printOf(name).colour, 5);
  }
}

TEST(ResumeScreen, LeavesTheCountPendingAfterPositionAndOf) {
  struct Case {
    int position;
    int count;
  };
  for (const Case& c : {Case{3, 25}, Case{1, 1}}) {
    DoorFixture f;
    showResumeScreen(f.door, c.count, SortKey::kCity, c.position);
    EXPECT_EQ(f.session.outputText, signedForm(c.count));
    EXPECT_EQ(f.session.colour, 6);
    const std::string rule(c.count == 25 ? 28 : 27, '=');
    EXPECT_EQ(f.host.transcript(),
              "<CLS>\n" + rule + "\n    Records Selected:" + signedForm(c.count) +
                  "\n    Sorted by: City\n" + rule +
                  "\n\nResuming with record:" + signedForm(c.position) + " of");
    EXPECT_EQ(f.printOf("Resuming with record:").colour, 7);
    EXPECT_EQ(f.printOf(" of").colour, 2);
  }
}

}  // namespace
}  // namespace hrmd::testing
