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
            const std::string& telnet = "", const std::string& status = "",
            const std::string& baud = "") {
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
    browser.shownStatus = status;
    browser.shownBaud = baud;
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

// What the list says of the board beyond its record, from the extension
// file: a board it marks Down or Hold has a line saying so above the
// telnet line, in the screens' colours; a rate the record's field could
// not hold is shown whole in the baud's column. Without them the screen is
// as it always was (the test above).
TEST_F(WideScreenTest, TheListsStatusOfABoardAndItsWholeBaudRate) {
  const struct {
    const char* status;
    const char* baud;
    const char* line;  // the status line; empty for none
    const char* baudShown;
  } rows[] = {
      {"Down", "", "Status          Down (the node list marks it not operational)", "33600  "},
      {"Hold", "115200", "Status          Hold (the node list marks it not taking calls for now)",
       "115200 "},
      {"", "1234", "", " 1234  "},
      {"", "75", "", "   75  "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    f.host.clearOps();
    show(SortKey::kBaud, "00002", "05020", "01234", "bbs.example.net", row.status, row.baud);
    const std::vector<std::string> lines = f.lines();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[3], std::string("2:5020/1234         7-495-555-0107             ") +
                            row.baudShown + "  2 of 4");
    EXPECT_EQ(colourOf(row.baudShown + std::string("  ")), 5) << "the key's field";
    const size_t telnet = row.line[0] == '\0' ? 8 : 9;
    if (telnet == 9) {
      EXPECT_EQ(lines[8], row.line);
      EXPECT_EQ(colourOf("Status          "), 1);
      EXPECT_EQ(colourOf(std::string(row.line).substr(16)), 7);
    }
    EXPECT_EQ(lines[telnet], "Telnet          bbs.example.net");
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  }
}

}  // namespace
}  // namespace hrmd::testing
