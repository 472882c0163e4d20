// A wide database built by the real builder from a small fictional list of
// three zones, and read by the real door: the record screen with the whole
// address and texts, Net searches by the whole number across zones, the
// Net key's numeric order, and the search entry's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "quillbrn/list_writer.h"
#include "support/command_output.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

// Net 250 beside net 2501, net 5020 in zones 2 and 3, and a board whose
// name (48), city (35), sysop (35) and phone (20) are as long as the
// longest of real lists.
const char kBody[] =
    "Zone,1,Zone_One,Springfield_IL,Ann_Example,1-999-555-0100,9600,CM\r\n"
    "Host,250,Little_Net,Springfield_IL,Bo_Example,1-999-555-0101,9600,\r\n"
    ",7,Two_Fifty_Seven,Springfield_IL,Cy_Example,1-999-555-0102,33600,\r\n"
    "Host,2501,Big_Net,Peoria_IL,Di_Example,1-999-555-0103,9600,\r\n"
    ",1,Peoria_One,Peoria_IL,Ed_Example,1-999-555-0104,9600,\r\n"
    "Zone,2,Zone_Two,Berlin,Fay_Example,49-30-555-0105,9600,\r\n"
    "Host,5020,Moscow_Net,Moscow,Gus_Example,7-495-555-0106,33600,\r\n"
    ",1234,The_Lantern_Of_The_Northern_Wastes_Long_Name_BBS,"
    "Krasnogorsk_Moscow_Region_Near_Ring,Vladislav_Konstantinovich_Ivanovsk,"
    "7-495-555-0107-12345,33600,ITN:lantern.example.net\r\n"
    "Zone,3,Zone_Three,Sydney,Hal_Example,61-2-555-0108,9600,\r\n"
    "Host,5020,Down_Under,Perth,Ike_Example,61-8-555-0109,9600,\r\n"
    ",3,Perth_Three,Perth,Joy_Example,61-8-555-0110,9600,\r\n";

// The rows of the record screen on `bytes` from its first heading to the
// prompt, each cut of its trailing spaces.
std::vector<std::string> recordRows(const std::string& bytes, int count) {
  VtermScreen screen;
  screen.feed(bytes);
  int heading = -1;
  for (int r = 0; r < screen.rows(); ++r) {
    if (screen.row(r).starts_with("Address ")) heading = r;  // the last one on screen
  }
  std::vector<std::string> rows;
  for (int r = heading; r >= 0 && r < screen.rows() && static_cast<int>(rows.size()) < count; ++r) {
    std::string row = screen.row(r);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

class WideDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path list = dir_.path() / "NODELIST.002";
    std::ofstream(list, std::ios::binary) << checkedNodeList(
        ";A Fictional Three Zones for Friday, January 2, 2026 -- Day number 002", kBody);
    fs::create_directories(db_);
    const CommandOutput built =
        runCommand("'" + std::string(HRMD_QUILLBRN_BINARY) + "' --wide -o '" + db_.string() +
                   "' '" + list.string() + "' 2>&1");
    ASSERT_EQ(built.status, 0) << built.text;
    ASSERT_EQ(built.text, "quillbrn: read " + list.string() +
                              ", the list of Friday, January 2, 2026\n"
                              "quillbrn: 11 records written to " +
                              db_.string() +
                              "\n"
                              "quillbrn: 1 record with a telnet address\n");
  }

  // A local call at the Net key's search entry.
  ScriptedCaller& atNetSearch() {
    caller_.emplace(localCall(db_.string()));
    EXPECT_TRUE(caller_->waitFor(kMainMenuPrompt)) << caller_->pendingText();
    caller_->send("A");
    EXPECT_TRUE(caller_->waitFor(kKeyMenuPrompt)) << caller_->pendingText();
    caller_->send("2");
    EXPECT_TRUE(caller_->waitFor("(-----)")) << caller_->pendingText();
    return *caller_;
  }

  // From a record screen: back to the entry (A), an empty entry, the
  // main menu, and out.
  void leaveFromTheRecord() {
    caller_->send("A");
    EXPECT_TRUE(caller_->waitFor("(-----)")) << caller_->pendingText();
    caller_->send("\r");
    EXPECT_TRUE(caller_->waitFor(kKeyMenuPrompt)) << caller_->pendingText();
    caller_->send("4");
    EXPECT_TRUE(caller_->waitFor(kMainMenuPrompt)) << caller_->pendingText();
    leaveFromTheMainMenu(*caller_);
  }

  // The address line of each record of the selection on screen, stepping
  // with N through `count` of them.
  std::vector<std::string> addresses(int count) {
    std::vector<std::string> seen;
    for (int i = 0; i < count; ++i) {
      if (i > 0) {
        caller_->send("N");
        EXPECT_TRUE(caller_->waitFor(recordPrompt("Net"))) << caller_->pendingText();
      }
      const std::vector<std::string> rows = recordRows(caller_->screenBytes(), 2);
      if (rows.size() < 2) return seen;
      seen.push_back(rows[1].substr(0, rows[1].find(' ')));
    }
    return seen;
  }

  ScratchDirectory dir_{Cwd::kKeep};
  const fs::path db_ = dir_.path() / "db";
  std::optional<ScriptedCaller> caller_;
};

TEST_F(WideDatabase, TheRecordScreenShowsTheWholeAddressAndEveryTextWithin79Columns) {
  ScriptedCaller& caller = atNetSearch();
  caller.send("5020\r");
  ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
  caller.send("N");
  ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
  const std::vector<std::string> rows = recordRows(caller.screenBytes(), 9);
  const std::vector<std::string> expected = {
      "Address             Phone Number               Baud     Selection #",
      "2:5020/1234         7-495-555-0107-12345       33600    2 of 4",
      "BBS Name",
      "The Lantern Of The Northern Wastes Long Name BBS",
      "City                                     Sysop Name",
      "Krasnogorsk Moscow Region Near Ring      Vladislav Konstantinovich Ivanovsk",
      "Telnet          lantern.example.net",
      "",
      "120 min. Press (N, P, R, H/?, E, C, M, Another Net)",
  };
  EXPECT_EQ(rows, expected);
  // Every line of the screen keeps out of the 80th column.
  VtermScreen screen;
  screen.feed(caller.screenBytes());
  for (int r = 0; r < screen.rows(); ++r) {
    const std::string text = screen.row(r);
    EXPECT_LE(text.find_last_not_of(' ') + 1, 79u) << text;
  }
  // Under the Net key the net is highlighted, the zone and node are not.
  int row = -1;
  for (int r = 0; r < screen.rows(); ++r) {
    if (screen.row(r).starts_with("2:5020/1234")) row = r;
  }
  ASSERT_GE(row, 0);
  EXPECT_EQ(screen.colourAt(row, 0), 7) << "zone";
  EXPECT_EQ(screen.colourAt(row, 2), 5) << "net";
  EXPECT_EQ(screen.colourAt(row, 7), 7) << "node";
  EXPECT_EQ(screen.colourAt(row, 20), 7) << "phone";
  leaveFromTheRecord();
}

// A number is looked up whole: 250 is net 250 and not 2501, and 5020 is
// every zone's net 5020, in zone then node order, each with its zone.
TEST_F(WideDatabase, ANetSearchFindsThatNumberAloneInEveryZone) {
  ScriptedCaller& caller = atNetSearch();
  caller.send("5020\r");
  ASSERT_TRUE(caller.waitFor("Records Selected: 4")) << caller.pendingText();
  ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
  EXPECT_EQ(addresses(4),
            (std::vector<std::string>{"2:5020/0", "2:5020/1234", "3:5020/0", "3:5020/3"}));
  caller.send("A");
  ASSERT_TRUE(caller.waitFor("(-----)")) << caller.pendingText();
  caller.send("250\r");
  ASSERT_TRUE(caller.waitFor("Records Selected: 2")) << caller.pendingText();
  ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
  EXPECT_EQ(addresses(2), (std::vector<std::string>{"1:250/0", "1:250/7"}));
  caller.send("A");
  ASSERT_TRUE(caller.waitFor("(-----)")) << caller.pendingText();
  // Leading zeros make no other number.
  caller.send("02501\r");
  ASSERT_TRUE(caller.waitFor("Records Selected: 2")) << caller.pendingText();
  ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
  EXPECT_EQ(addresses(2), (std::vector<std::string>{"1:2501/0", "1:2501/1"}));
  leaveFromTheRecord();
}

// The echo shows no blanks around a number, so none are searched for:
// " 250" and "250 " find what "250" finds. A number that finds nothing is
// named as the caller wrote it, without the zeros of its field.
TEST_F(WideDatabase, BlanksAroundANumberFindWhatItFindsAndNoMatchNamesItAsTyped) {
  ScriptedCaller& caller = atNetSearch();
  for (const char* typed : {" 250", "250 ", "  250  "}) {
    caller.send(std::string(typed) + "\r");
    ASSERT_TRUE(caller.waitFor("Records Selected: 2")) << typed << ": " << caller.pendingText();
    ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
    EXPECT_EQ(addresses(2), (std::vector<std::string>{"1:250/0", "1:250/7"})) << typed;
    caller.send("A");
    ASSERT_TRUE(caller.waitFor("(-----)")) << caller.pendingText();
  }
  for (const char* typed : {"2502", " 2502"}) {
    caller.send(std::string(typed) + "\r");
    ASSERT_TRUE(caller.waitFor("There are no matches for 2502\r\n"))
        << typed << ": " << caller.pendingText();
    caller.send("x");
    ASSERT_TRUE(caller.waitFor("(-----)")) << caller.pendingText();
  }
  caller.send("\r");
  ASSERT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
  caller.send("4");
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  leaveFromTheMainMenu(caller);
}

// What the list says of a board beyond its record reaches the caller: a
// board it marks Down or Hold says so on its screen, and a rate of 115200
// shows whole. A wide database built before the extension file (here, the
// same one without it) shows the screens it showed then.
TEST(WideDatabaseStatus, ABoardTheListMarksDownOrHoldSaysSoOnItsScreen) {
  ScratchDirectory dir{Cwd::kKeep};
  const fs::path list = dir.path() / "NODELIST.002";
  const fs::path db = dir.path() / "db";
  std::ofstream(list, std::ios::binary) << checkedNodeList(
      ";A Fictional Held Net for Friday, January 2, 2026 -- Day number 002",
      "Zone,2,Zone_Two,Berlin,Fay_Example,49-30-555-0105,9600,\r\n"
      "Host,5020,Moscow_Net,Moscow,Gus_Example,7-495-555-0106,115200,\r\n"
      "Down,1,Gone_Dark,Moscow,Hal_Example,7-495-555-0107,33600,ITN:dark.example.net\r\n"
      "Hold,2,Back_Soon,Moscow,Ike_Example,7-495-555-0108,9600,\r\n");
  fs::create_directories(db);
  const CommandOutput built =
      runCommand("'" + std::string(HRMD_QUILLBRN_BINARY) + "' -q --wide -o '" + db.string() +
                 "' '" + list.string() + "' 2>&1");
  ASSERT_EQ(built.status, 0) << built.text;
  // The rows below each board's names, stepping through net 5020.
  const auto screens = [&] {
    ScriptedCaller caller(localCall(db.string()));
    EXPECT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
    caller.send("A");
    EXPECT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
    caller.send("2");
    EXPECT_TRUE(caller.waitFor("(-----)")) << caller.pendingText();
    caller.send("5020\r");
    std::vector<std::vector<std::string>> seen;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) caller.send("N");
      EXPECT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
      std::vector<std::string> rows = recordRows(caller.screenBytes(), 10);
      const auto end = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.starts_with("120 min.");
      });
      rows.erase(end == rows.end() ? end : end + 1, rows.end());
      seen.emplace_back(rows.begin() + 1, rows.end());
      seen.back().erase(seen.back().begin() + 1, seen.back().begin() + 5);  // names as ever
    }
    caller.send("M");
    EXPECT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
    leaveFromTheMainMenu(caller);
    return seen;
  };
  const std::string prompt = "120 min. Press (N, P, R, H/?, E, C, M, Another Net)";
  EXPECT_EQ(
      screens(),
      (std::vector<std::vector<std::string>>{
          {"2:5020/0            7-495-555-0106             115200   1 of 3", "", prompt},
          {"2:5020/1            7-495-555-0107             33600    2 of 3",
           "Status          Down (the node list marks it not operational)",
           "Telnet          dark.example.net", "", prompt},
          {"2:5020/2            7-495-555-0108              9600    3 of 3",
           "Status          Hold (the node list marks it not taking calls for now)", "", prompt}}));
  fs::remove(db / "HRMDWEXT.DAT");
  EXPECT_EQ(screens(),
            (std::vector<std::vector<std::string>>{
                {"2:5020/0            7-495-555-0106             11500    1 of 3", "", prompt},
                {"2:5020/1            7-495-555-0107             33600    2 of 3",
                 "Telnet          dark.example.net", "", prompt},
                {"2:5020/2            7-495-555-0108              9600    3 of 3", "", prompt}}));
}

TEST_F(WideDatabase, ListAllByNetIsInNumericOrder) {
  caller_.emplace(localCall(db_.string()));
  ASSERT_TRUE(caller_->waitFor(kMainMenuPrompt)) << caller_->pendingText();
  caller_->send("A");
  ASSERT_TRUE(caller_->waitFor(kKeyMenuPrompt)) << caller_->pendingText();
  caller_->send("1");
  ASSERT_TRUE(caller_->waitFor("Records Selected: 11")) << caller_->pendingText();
  ASSERT_TRUE(caller_->waitFor(recordPrompt("Net"))) << caller_->pendingText();
  EXPECT_EQ(addresses(11), (std::vector<std::string>{"1:1/0", "2:2/0", "3:3/0", "1:250/0",
                                                     "1:250/7", "1:2501/0", "1:2501/1", "2:5020/0",
                                                     "2:5020/1234", "3:5020/0", "3:5020/3"}));
  caller_->send("M");
  ASSERT_TRUE(caller_->waitFor(kMainMenuPrompt)) << caller_->pendingText();
  leaveFromTheMainMenu(*caller_);
}

// The entry's frame is as wide as the key's field, and the caller may type
// as many characters as it holds.
TEST_F(WideDatabase, EachSearchEntryFrameIsAsWideAsItsField) {
  struct Frame {
    const char* key;  // the main menu's choice
    int width;
  };
  caller_.emplace(localCall(db_.string()));
  ASSERT_TRUE(caller_->waitFor(kMainMenuPrompt)) << caller_->pendingText();
  for (const Frame& frame : {Frame{"A", 5}, Frame{"B", 5}, Frame{"C", 24}, Frame{"D", 3},
                             Frame{"E", 38}, Frame{"F", 56}, Frame{"G", 38}}) {
    caller_->send(frame.key);
    ASSERT_TRUE(caller_->waitFor(kKeyMenuPrompt)) << caller_->pendingText();
    caller_->send("2");
    EXPECT_TRUE(caller_->waitFor("(" + std::string(frame.width, '-') + ")\r\n"))
        << frame.key << ": " << caller_->pendingText();
    caller_->send("\r");
    ASSERT_TRUE(caller_->waitFor(kKeyMenuPrompt)) << caller_->pendingText();
    caller_->send("4");
    ASSERT_TRUE(caller_->waitFor(kMainMenuPrompt)) << caller_->pendingText();
  }
  leaveFromTheMainMenu(*caller_);
}

}  // namespace
}  // namespace hrmd::testing
