#include "browser/wide_record_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "browser/record_screen.h"
#include "nodedb/layout.h"
#include "support/door_fixture.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

// `text` filled with spaces to the wide layout's width of field `n`, as
// the data file stores it.
std::string stored(const std::string& text, int n) {
  std::string out = text;
  out.resize(static_cast<size_t>(kWideLayout.fieldWidths[n]), ' ');
  return out;
}

struct WideScreenTest : ::testing::Test {
  // The record of a wide database on screen, position `position` of four,
  // by `key`.
  void show(SortKey key, const std::string& zone, const std::string& net, const std::string& node,
            const std::string& telnet = "") {
    RecordBrowser& browser = f.browser();
    setFieldColours(browser, key);
    browser.layout = &kWideLayout;
    browser.position = 2;
    browser.shownZone = zone;
    browser.shownRecord = {"",
                           net,
                           node,
                           stored("7-495-555-0107", 3),
                           "336",
                           stored("Krasnogorsk", 5),
                           stored("The Lantern Of The Northern Wastes", 6),
                           stored("Vladislav Ivanovsky", 7)};
    browser.shownTelnet = telnet;
    f.selection().records.clear();
    for (int n = 1; n <= 4; ++n) f.selection().records.append(n);
    f.selection().key = key;
    drawWideRecordScreen(f.door, f.selection(), browser);
  }
  // The colour of the print whose text is `text`.
  int colourOf(const std::string& text) const { return f.printOf(text).colour; }

  ScratchDirectory dir;
  DoorFixture f;
};

const std::string kHeading = "Address             Phone Number               Baud     Selection #";
const std::string kNames = "City                                     Sysop Name";

TEST_F(WideScreenTest, TheAddressIsWrittenAsACallerWritesItAndEveryTextWhole) {
  show(SortKey::kNet, "00002", "05020", "01234");
  EXPECT_EQ(f.host.transcript(),
            "\n\n" + kHeading + "\n" +
                "2:5020/1234         7-495-555-0107             33600    2 of 4\n"
                "BBS Name\n" +
                stored("The Lantern Of The Northern Wastes", 6) + "\n" + kNames + "\n" +
                stored("Krasnogorsk", 5) + "   " + stored("Vladislav Ivanovsky", 7) +
                "\n\n"
                "45 min. Press (N, P, R, H/?, E, C, M, Another Net)");
  // Each value starts under the first letter of its heading, and no line
  // reaches the 80th column.
  const std::vector<std::string> lines = f.lines();
  EXPECT_EQ(kHeading.find("Phone"), lines[3].find("7-495"));
  EXPECT_EQ(kHeading.find("Baud"), lines[3].find("33600"));
  EXPECT_EQ(kHeading.find("Selection"), lines[3].find("2 of"));
  EXPECT_EQ(kNames.find("Sysop"), lines[7].find("Vladislav"));
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

// The net or the node in the key's colour, as the classic screen shows its
// key's field; the zone is no key's field.
TEST_F(WideScreenTest, TheKeysPartOfTheAddressIsHighlighted) {
  const struct {
    SortKey key;
    int net;
    int node;
  } rows[] = {{SortKey::kNet, 5, 7}, {SortKey::kNode, 7, 5}, {SortKey::kCity, 7, 7}};
  for (const auto& row : rows) {
    f.host.clearOps();
    show(row.key, "00002", "05020", "01234");
    SCOPED_TRACE(sortKeyInfo(row.key).keyString);
    EXPECT_EQ(colourOf("2:"), 7);
    EXPECT_EQ(colourOf("5020"), row.net);
    EXPECT_EQ(colourOf("/"), 7);
    EXPECT_EQ(colourOf("1234" + std::string(9, ' ')), row.node);
  }
}

// A CSV list's board has no zone: its address is net/node alone. The
// telnet line is the classic screen's.
TEST_F(WideScreenTest, ABoardWithoutAZoneAndWithATelnetAddress) {
  show(SortKey::kNet, "00000", "00250", "00007", "bbs.example.net:2323");
  const std::vector<std::string> lines = f.lines();
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[3], "250/7               7-495-555-0107             33600    2 of 4");
  EXPECT_EQ(lines[8], "Telnet          bbs.example.net:2323");
  EXPECT_EQ(wideAddressText("00000", "00250", "00007"), "250/7");
  EXPECT_EQ(wideAddressText("32767", "32767", "32767"), "32767:32767/32767");
}

}  // namespace
}  // namespace hrmd::testing
