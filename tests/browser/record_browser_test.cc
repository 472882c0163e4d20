#include "browser/record_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/line_routines.h"
#include "nodedb/layout.h"
#include "search/test_database.h"
#include "support/door_fixture.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

const std::vector<TestNode> kBoards = {
    {"101", "  1", "999-555-0187", " 96", "Dallas", "Alpha BBS", "Ann Smith", "Smith"},
    {"102", "  2", "999-555-0200", "144", "DALLAS", "Beta BBS", "Bob Jones", "Jones"},
    {"201", " 13", "999-501-1111", "96 ", "Dalton", "Gamma Board Of Twent", "Cy Smithers",
     "Smithers"},
};

const std::string kHeading1 = "Net    Node     Phone Number     Baud     Selection #";
const std::string kHeading2 = "City            BBS Name                  Sysop Name";

struct BrowserTest : ::testing::Test {
  BrowserTest() {
    writeTestDatabase(kBoards);
    f.openDatabase();
  }
  // A browse over `records` by `key`, started by the key's search entry.
  void select(SortKey key, const std::vector<int>& records) {
    f.selection().records.clear();
    for (int n : records) f.selection().records.append(n);
    f.selection().key = key;
    f.selection().origin = Place::searchEntry(key);
  }
  // Keys for the browser, then "M" to leave it; returns where it went.
  Place browse(const std::string& keys) {
    f.host.queueKeys(keys);
    return f.run(Place::browse());
  }
  // The "N of M" endings of every record screen line 3 shown, in order.
  std::vector<std::string> positionsShown() const {
    std::vector<std::string> out;
    const std::vector<HostOp> prints = f.prints();
    for (size_t i = 0; i + 2 < prints.size(); ++i) {
      if (prints[i + 1].text == " of" && prints[i].colour == 6 && prints[i + 2].colour == 6 &&
          prints[i + 2].name == "writeLine") {
        out.push_back(prints[i].text + " of" + prints[i + 2].text);
      }
    }
    return out;
  }
  // No byte below 32, nor 127, in any text the screens printed.
  void expectNoControlBytesPrinted() const {
    for (const HostOp& op : f.prints()) {
      for (char c : op.text) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127) << '"' << op.text << '"';
      }
    }
  }
  ScratchDirectory dir;
  DoorFixture f;
};

TEST_F(BrowserTest, TheFirstRecordFollowsTheSummaryInFixedColumns) {
  select(SortKey::kCity, {1, 2, 3});
  EXPECT_EQ(browse("M"), Place::mainMenu());
  const std::string rule(27, '=');
  EXPECT_EQ(f.host.transcript(),
            "<CLS>\n" + rule + "\n    Records Selected: 3\n    Sorted by: City\n" + rule + "\n\n" +
                kHeading1 + "\n" + "101      1      999-555-0187      9600    1 of 3\n" +
                kHeading2 + "\n" +
                "Dallas          Alpha BBS                 Ann Smith           \n\n"
                "45 min. Press (N, P, R, H/?, E, C, M, Another City)");
  // Each value starts under the first letter of its heading.
  const std::vector<std::string> lines = f.lines();
  const std::string& values1 = lines[7];
  const std::string& values2 = lines[9];
  EXPECT_EQ(kHeading1.find("Node"), values1.find("  1"));
  EXPECT_EQ(kHeading1.find("Phone"), values1.find("999"));
  EXPECT_EQ(kHeading1.find("Baud"), values1.find(" 9600"));
  EXPECT_EQ(kHeading1.find("Selection"), values1.find("1 of"));
  EXPECT_EQ(kHeading2.find("BBS"), values2.find("Alpha"));
  EXPECT_EQ(kHeading2.find("Sysop"), values2.find("Ann"));
}

TEST_F(BrowserTest, TheKeysFieldIsInColourFiveAndEveryPieceInItsColour) {
  struct Case {
    SortKey key;
    std::string highlighted;  // the one field text sent in colour 5
  };
  const Case cases[] = {
      {SortKey::kNet, "101    "},
      {SortKey::kNode, "  1      "},
      {SortKey::kPhone, "999-555-0187     "},
      {SortKey::kBaud, " 9600    "},
      {SortKey::kCity, "Dallas          "},
      {SortKey::kBbs, "Alpha BBS                 "},
      {SortKey::kSysop, "Ann Smith           "},  // field 7 stands for the last name
  };
  const std::vector<std::string> fields = {"101    ",
                                           "  1      ",
                                           "999-555-0187     ",
                                           " 9600    ",
                                           "Dallas          ",
                                           "Alpha BBS                 ",
                                           "Ann Smith           "};
  for (const Case& c : cases) {
    f.host.clearOps();
    select(c.key, {1});
    browse("m");
    for (const std::string& field : fields) {
      EXPECT_EQ(f.printOf(field).colour, field == c.highlighted ? 5 : 7) << field;
    }
    EXPECT_EQ(f.printOf(kHeading1).colour, 1);
    EXPECT_EQ(f.printOf(kHeading2).colour, 1);
    EXPECT_EQ(f.printOf("45").colour, 6);
    EXPECT_EQ(f.printOf(" min. ").colour, 2);
    EXPECT_EQ(f.printOf("Press (").colour, 2);
    EXPECT_EQ(f.printOf("N, P, R, H/?, E, C, M, Another ").colour, 6);
    EXPECT_EQ(f.printOf(std::string(sortKeyInfo(c.key).displayName)).colour, 5);
    EXPECT_EQ(f.printOf(")").colour, 5);
    EXPECT_EQ(f.prints().back().name, "write");  // the prompt line stays open
  }
}

size_t count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

const std::string kPromptEnd = "Another City)";
const std::string kEndNotice = ">>> end of search data <<<";
const std::string kStartNotice = ">>> start of search data <<<";

TEST_F(BrowserTest, NextAndPreviousWrapAtBothEndsWithTheirNotices) {
  select(SortKey::kCity, {1, 2, 3});
  EXPECT_EQ(browse("NnNPpPM"), Place::mainMenu());
  EXPECT_EQ(positionsShown(), (std::vector<std::string>{"1 of 3", "2 of 3", "3 of 3", "1 of 3",
                                                        "3 of 3", "2 of 3", "1 of 3"}));
  const std::string shown = f.host.transcript();
  // Plain steps: the prompt line ends, one empty line, the next screen.
  EXPECT_EQ(count(shown, kPromptEnd + "\n\n" + kHeading1), 4u);
  // Wraps: the notice with the alert between two empty lines.
  EXPECT_EQ(count(shown, kPromptEnd + "\n\n<BEL>" + kEndNotice + "\n\n" + kHeading1), 1u);
  EXPECT_EQ(count(shown, kPromptEnd + "\n\n<BEL>" + kStartNotice + "\n\n" + kHeading1), 1u);
  EXPECT_EQ(f.printOf(kEndNotice).colour, 4);
  EXPECT_EQ(f.printOf(kStartNotice).colour, 4);
  EXPECT_EQ(f.alerts(), 2);
  // The records read follow the positions.
  EXPECT_EQ(count(shown, "Dalton  "), 2u);
  EXPECT_EQ(count(shown, "DALLAS  "), 2u);
}

TEST_F(BrowserTest, ASelectionOfOneShowsBothNoticesAroundTheSameRecord) {
  select(SortKey::kCity, {3});
  EXPECT_EQ(browse("NPM"), Place::mainMenu());
  EXPECT_EQ(positionsShown(), (std::vector<std::string>{"1 of 1", "1 of 1", "1 of 1"}));
  const std::string shown = f.host.transcript();
  EXPECT_EQ(count(shown, kEndNotice), 1u);
  EXPECT_EQ(count(shown, kStartNotice), 1u);
  EXPECT_EQ(count(shown, "Dalton  "), 3u);
}

TEST_F(BrowserTest, PreviousNeverGoesPastTheRecordCount) {
  // A selection longer than the data file (a damaged run): the position
  // wraps to the selection's count, then is held at the record count.
  select(SortKey::kCity, {1, 2, 3, 1, 2});
  EXPECT_EQ(browse("PM"), Place::mainMenu());
  EXPECT_EQ(positionsShown(), (std::vector<std::string>{"1 of 5", "3 of 5"}));
}

TEST_F(BrowserTest, RestartClearsAndBeginsAgainWithTheSummary) {
  select(SortKey::kCity, {1, 2, 3});
  f.host.queueKeys("nn");
  f.host.queueKeys("rM");
  f.run(Place::browse());
  EXPECT_EQ(positionsShown(), (std::vector<std::string>{"1 of 3", "2 of 3", "3 of 3", "1 of 3"}));
  const std::string shown = f.host.transcript();
  const size_t restart = shown.rfind("<CLS>");
  EXPECT_EQ(shown.substr(restart, 6 + 27 + 1 + 24),
            "<CLS>\n" + std::string(27, '=') + "\n    Records Selected: 3\n");
  EXPECT_EQ(count(shown, "<CLS>"), 2u);
}

TEST_F(BrowserTest, ColourTwiceRedrawsTheShownRecordWithoutReadingIt) {
  select(SortKey::kCity, {1, 2, 3});
  EXPECT_EQ(browse("nC"), Place::resume());
  EXPECT_EQ(f.session.colourOn, 0);
  // The data file is closed: a read would fail and end the door.
  f.call.database.close();
  f.host.clearOps();
  f.host.queueKey("c");
  EXPECT_EQ(f.run(Place::resume()), Place::resume());
  EXPECT_EQ(f.session.colourOn, 1);
  const std::string rule(27, '=');
  EXPECT_EQ(f.host.transcript(),
            "<CLS>\n" + rule + "\n    Records Selected: 3\n    Sorted by: City\n" + rule +
                "\n\nResuming with record: 2 of 3\n\n" + kHeading1 + "\n" +
                "102      2      999-555-0200     14400    2 of 3\n" + kHeading2 + "\n" +
                "DALLAS          Beta BBS                  Bob Jones           \n\n"
                "45 min. Press (N, P, R, H/?, E, C, M, Another City)");
  EXPECT_EQ(f.printOf(" 3").colour, 6);  // the resume line's count, as lead line
  EXPECT_EQ(positionsShown(), (std::vector<std::string>{"2 of 3"}));
}

TEST_F(BrowserTest, AnotherGoesBackToWhereTheBrowseStartedAndMToTheMainMenu) {
  select(SortKey::kBbs, {1, 2});
  EXPECT_EQ(browse("A"), Place::searchEntry(SortKey::kBbs));
  EXPECT_EQ(browse("a"), Place::searchEntry(SortKey::kBbs));
  EXPECT_EQ(browse("m"), Place::mainMenu());
  // After list-all, A is the key's menu.
  ASSERT_EQ(f.run(Place::listAll(SortKey::kNode)), Place::browse());
  EXPECT_EQ(browse("A"), Place::keyMenu(SortKey::kNode));
}

TEST_F(BrowserTest, ArrowKeysAndOtherKeysChangeNothing) {
  select(SortKey::kCity, {1, 2, 3});
  f.host.queueKey("n");
  const size_t before = [&] {
    f.host.queueKey("\x1b[A");
    f.host.queueKey("\x1b[B");
    f.host.queueKey("\x1b[C");
    f.host.queueKey("\x1bOD");
    f.host.queueKeys("xX1 \r");
    f.host.queueKey("M");
    f.run(Place::browse());
    return f.prints().size();
  }();
  EXPECT_EQ(positionsShown(), (std::vector<std::string>{"1 of 3", "2 of 3"}));
  // Nothing after the second screen's prompt.
  EXPECT_EQ(f.prints()[before - 1].text, ")");
  EXPECT_EQ(f.browser().position, 2);
}

TEST_F(BrowserTest, HelpAndADeclinedExitResumeTheSameRecord) {
  select(SortKey::kCity, {1, 2, 3});
  f.host.queueKeys("nH");
  f.host.queueKey("N");  // ends the help at its first page break
  EXPECT_EQ(f.run(Place::browse()), Place::resume());
  f.host.queueKeys("/N");
  EXPECT_EQ(f.run(Place::resume()), Place::resume());
  EXPECT_EQ(f.browser().position, 2);

  f.host.clearOps();
  f.host.queueKeys("en");
  EXPECT_EQ(f.run(Place::resume()), Place::resume());
  // The question comes on a cleared screen.
  const std::string shown = f.host.transcript();
  const size_t question = shown.find("Are you sure you want to exit Harrowmeldine?");
  ASSERT_NE(question, std::string::npos);
  EXPECT_EQ(shown.rfind("<CLS>", question), shown.find("<CLS>", shown.find("Another City)")));

  f.host.queueKeys("Ey");
  EXPECT_EQ(f.run(Place::resume()), Place::goodbye());
}

TEST_F(BrowserTest, AnIdleCallerIsTimedOutWithARecordOnScreen) {
  select(SortKey::kCity, {1});
  const double start = f.clock.now();
  EXPECT_TRUE(f.endsWith(Place::browse(), CallEnd::kIdleTimeOut));
  EXPECT_EQ(f.alerts(), 4);
  EXPECT_GT(f.clock.now() - start, 300);
}

TEST_F(BrowserTest, ABadRecordNumberIsReported) {
  select(SortKey::kCity, {1, 0});
  f.host.queueKey("N");
  EXPECT_TRUE(f.endsWith(Place::browse(), CallEnd::kAborted));
  EXPECT_NE(f.host.transcript().find("Bad record number.\n"), std::string::npos);
  EXPECT_NE(f.host.transcript().find("Error # 63 in line 900.\n"), std::string::npos);
}

// A database that quillbrn did not write (copied in by hand, written by
// another tool, damaged) holds terminal commands and control bytes in its
// fields: none reaches the caller. Each shows as '?', as the builder shows
// one, and a number field's non-digits too; the screen keeps its columns.
TEST_F(BrowserTest, ABoardsControlBytesNeverReachTheCaller) {
  const std::string title = "\x1b]0;owned\x07";  // sets the caller's window title
  writeTestDatabase({{"1a1", "\x1b[A", "999-555-0187", "9\0336", std::string("\x1b[2J\r\nX\0", 8),
                      title, "A\bB\tC\x7f", "C"}});
  f.openDatabase();
  select(SortKey::kCity, {1});
  browse("M");
  expectNoControlBytesPrinted();
  const std::vector<std::string> lines = f.lines();
  EXPECT_EQ(lines[7], "1?1    ???      999-555-0187     9?600    1 of 1");
  EXPECT_EQ(lines[9], "?[2J??X?        ?]0;owned?                A?B?C?              ");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

// The same in a wide database, its zone field too.
TEST_F(BrowserTest, AWideBoardsControlBytesNeverReachTheCaller) {
  // One wide record: each field at its offset, filled with spaces.
  const std::string fields[] = {"",
                                "0\x1b[2J",
                                "00\a1",
                                "999-555-0187",
                                " 96",
                                "Dallas\r\nLogin:",
                                "\x1b]0;owned\x07",
                                "Ann\x7fSmith",
                                "Smith",
                                "\0330002"};
  std::string record(static_cast<size_t>(kWideLayout.recordLength), ' ');
  for (int n = 1; n <= kWideLayout.fieldCount; ++n) {
    record.replace(static_cast<size_t>(kWideLayout.fieldOffsets[n]), fields[n].size(), fields[n]);
  }
  dir.write("HRMDWIDE.DAT", record);
  f.call.database.openNodeDatabase(kWideLayout);
  select(SortKey::kCity, {1});
  browse("M");
  expectNoControlBytesPrinted();
  const std::vector<std::string> lines = f.lines();
  EXPECT_EQ(lines[7].substr(0, 20),
            "?0002:0?"
            "?2?/00?1    ");
  EXPECT_EQ(lines[9].substr(0, 10), "?]0;owned?");
  EXPECT_EQ(lines[11].substr(0, 16), "Dallas??Login:  ");
  EXPECT_NE(lines[11].find("Ann?Smith"), std::string::npos);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace hrmd::testing
