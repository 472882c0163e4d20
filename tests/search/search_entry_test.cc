#include "search/search_entry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "door/line_routines.h"
#include "search/test_database.h"
#include "support/door_fixture.h"
#include "support/failing_files.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

// Seven boards chosen for the search rules: cities that differ only in case,
// nets and nodes with letters, baud rates stored both ways, full-width
// fields, and a sysop whose shown name begins with SMI but whose last name
// does not.
const std::vector<TestNode> kBoards = {
    {"101", "  1", "999-555-0187", " 96", "Dallas", "Alpha BBS", "Ann Smith", "Smith"},
    {"102", "  2", "999-555-0200", "144", "DALLAS", "Beta BBS", "Bob Jones", "Jones"},
    {"201", "ab ", "999-501-1111", "96 ", "Dalton", "Gamma", "Cy Smithers", "Smithers"},
    {"110", "  4", "888-555-0001", " 24", "Denver", "Delta", "Di Brown", "Brown"},
    {"x12", "  5", "999-600-0000", " 96", "Austin", "Epsilon", "Smi Adams", "Adams"},
    {"120", "  6", "777-000-0000", "168", "ABCDEFGHIJKLM", "Twenty Char BBS Name", "Fay Wu", "Wu"},
    {"301", "  7", "Unlisted", " 12", "Waco", "Zeta", "Zed Zulu", "Zulu"},
};

struct SearchResult {
  Place next;
  std::vector<int> records;  // the selection, in order
  std::string searchText;
};

SearchResult search(DoorFixture& f, SortKey key, const std::string& typed) {
  f.host.queueKeys(typed);
  f.host.queueKey("\r");
  SearchResult result;
  result.next = f.run(Place::searchEntry(key));
  for (int p = 1; p <= f.selection().records.count(); ++p) {
    result.records.push_back(f.selection().records.at(p));
  }
  result.searchText = f.call.search.searchText;
  return result;
}

struct DatabaseTest : ::testing::Test {
  DatabaseTest() {
    writeTestDatabase(kBoards);
    f.openDatabase();
  }
  ScratchDirectory dir;
  DoorFixture f;
};

using SearchRulesTest = DatabaseTest;

TEST_F(SearchRulesTest, EachKeyFoldsComparesAndLimitsAsItsRulesSay) {
  struct Case {
    SortKey key;
    std::string typed;
    std::vector<int> expected;  // empty: the no-match notice
    std::string searchText;     // as compared and named in the notice
  };
  const std::string fourteen = "ABCDEFGHIJKLMN";
  const Case cases[] = {
      // CITY folds both sides: any case of the text finds any case stored.
      {SortKey::kCity, "dallas", {1, 2}, "DALLAS"},
      {SortKey::kCity, "DALLAS", {1, 2}, "DALLAS"},
      {SortKey::kCity, "dAl", {1, 2, 3}, "DAL"},
      {SortKey::kCity, "ABCDEFGHIJKLM", {6}, "ABCDEFGHIJKLM"},
      {SortKey::kCity, fourteen, {}, fourteen},  // longer than the field
      {SortKey::kCity, "  ", {}, "  "},          // spaces are searched too
      {SortKey::kCity, "Z", {}, "Z"},            // no group at all
      // BBS: 22 characters may be typed, 21 and 22 never match.
      {SortKey::kBbs, "twenty char bbs name", {6}, "TWENTY CHAR BBS NAME"},
      {SortKey::kBbs, "Twenty Char BBS NameX", {}, "TWENTY CHAR BBS NAMEX"},
      {SortKey::kBbs, "Twenty Char BBS NameXY", {}, "TWENTY CHAR BBS NAMEXY"},
      // NET covers every net group beginning with the text; it folds the
      // field but not the entry, so a lower-case letter never matches.
      {SortKey::kNet, "1", {1, 2, 4, 6}, "1"},
      {SortKey::kNet, "10", {1, 2}, "10"},
      {SortKey::kNet, "x12", {}, "x12"},
      {SortKey::kNet, "X12", {}, "X12"},
      // NODE folds neither side.
      {SortKey::kNode, "ab", {3}, "ab"},
      {SortKey::kNode, "AB", {}, "AB"},
      // BAUD: ' 96' and '96 ' are different values.
      {SortKey::kBaud, " 96", {1, 5}, " 96"},
      {SortKey::kBaud, "96", {3}, "96"},
      {SortKey::kBaud, "144", {2}, "144"},
      // PHONE: every board whose number begins with the text, in its order.
      {SortKey::kPhone, "999-5", {3, 1, 2}, "999-5"},
      {SortKey::kPhone, "999-555-0187", {1}, "999-555-0187"},
      // SYSOP searches the last name, not the shown sysop name.
      {SortKey::kSysop, "smi", {1, 3}, "SMI"},
      {SortKey::kSysop, "Adams", {5}, "ADAMS"},
  };
  for (const Case& c : cases) {
    const SearchResult result = search(f, c.key, c.typed);
    const std::string label = std::string(sortKeyInfo(c.key).keyString) + " '" + c.typed + "'";
    EXPECT_EQ(result.searchText, c.searchText) << label;
    if (c.expected.empty()) {
      EXPECT_EQ(result.next, Place::noMatch(c.key)) << label;
      EXPECT_EQ(result.records.size(), 0u) << label;
    } else {
      EXPECT_EQ(result.next, Place::browse()) << label;
      EXPECT_EQ(result.records, c.expected) << label;
      EXPECT_EQ(f.selection().origin, Place::searchEntry(c.key)) << label;
      EXPECT_EQ(f.selection().key, c.key) << label;
    }
  }
}

TEST_F(SearchRulesTest, PhoneScansItsWholeRunWhereOtherKeysStopEarly) {
  // One group for the whole file, and board 7 (phone "Unlisted", city
  // "Waco", both beginning after the text's first character) standing
  // between two matches: the CITY scan ends there, PHONE reads on.
  const std::string order = positionEntry(1) + positionEntry(7) + positionEntry(2) +
                            positionEntry(3) + positionEntry(4) + positionEntry(5) +
                            positionEntry(6);
  writeFile("HMPHONE.ALF", "91\r\n");
  writeFile("PHONE.NDX", order);
  writeFile("HMCITY.ALF", "D1\r\n");
  writeFile("CITY.NDX", order);
  EXPECT_EQ(search(f, SortKey::kPhone, "999-555").records, (std::vector<int>{1, 2}));
  EXPECT_EQ(search(f, SortKey::kCity, "DALLAS").records, (std::vector<int>{1}));
}

using SearchEntryTest = DatabaseTest;

TEST_F(SearchEntryTest, EntryScreensWithTheNoticeOrTheExampleLine) {
  f.host.queueKey("\r");
  EXPECT_EQ(f.run(Place::searchEntry(SortKey::kCity)), Place::keyMenu(SortKey::kCity));
  EXPECT_EQ(f.host.transcript(),
            "<CLS>\n( Harrowmeldine - By City )\n\n" + spaces(25) +
                "Total Records in database: 7\n\n"
                "Partial entries are acceptable!\n\n" +
                spaces(19) +
                "See Harrowmeldine's Help for more details!\n\n"
                "Type in desired City, leave blank to exit, and Press (ENTER)\n\n" +
                spaces(32) + "(-------------)\n" + spaces(33));
  HostOp prompt = f.printOf("Type in desired City, leave blank to exit, and Press (ENTER)");
  EXPECT_TRUE(prompt.centred);
  EXPECT_EQ(prompt.colour, 2);  // left by the notice

  f.host.clearOps();
  f.host.queueKey("\r");
  EXPECT_EQ(f.run(Place::searchEntry(SortKey::kBaud)), Place::keyMenu(SortKey::kBaud));
  EXPECT_EQ(f.host.transcript(),
            "<CLS>\n( Harrowmeldine - By Baud Rate )\n\n" + spaces(25) +
                "Total Records in database: 7\n\n"
                "Type in desired Baud Rate, leave blank to exit, and Press (ENTER) \n\n"
                "Examples are: ' 12', ' 24', ' 48', ' 96', '144', '168', etc.\n\n" +
                spaces(37) + "(---)\n" + spaces(38));
  prompt = f.printOf("Type in desired Baud Rate, leave blank to exit, and Press (ENTER) ");
  EXPECT_EQ(prompt.colour, 7);  // left by the banner
  const HostOp examples = f.printOf("Examples are: ' 12', ' 24', ' 48', ' 96', '144', '168', etc.");
  EXPECT_TRUE(examples.centred);
  EXPECT_EQ(examples.colour, 2);

  f.host.clearOps();
  f.host.queueKey("\r");
  f.run(Place::searchEntry(SortKey::kPhone));
  EXPECT_NE(f.host.transcript().find(
                "Type in desired Phone Number, leave blank to exit, and Press (ENTER) \n\n"
                "Examples: 999-555-0187, 999-555, 999-5, 999, 9, etc.\n\n"),
            std::string::npos);
}

TEST_F(SearchEntryTest, ASurplusCharacterIsErasedWithTheAlert) {
  struct Case {
    SortKey key;
    std::string typed;
    std::string searched;
  };
  const Case cases[] = {
      {SortKey::kNet, "1011", "101"},
      {SortKey::kBaud, " 966", " 96"},
      {SortKey::kPhone, "999-555-01877", "999-555-0187"},
      {SortKey::kSysop, std::string(18, 'S') + "T", std::string(18, 'S')},
  };
  for (const Case& c : cases) {
    f.host.clearOps();
    const SearchResult result = search(f, c.key, c.typed);
    EXPECT_EQ(result.searchText, c.searched);
    int erased = 0;
    for (const HostOp& op : f.host.ops()) {
      if (op.text == "\b \b" && op.name == "write") {
        EXPECT_TRUE(op.alert);
        ++erased;
      }
    }
    EXPECT_EQ(erased, 1) << c.typed;
  }
}

TEST_F(SearchEntryTest, WorkingIsShownBelowTheTypedText) {
  const SearchResult result = search(f, SortKey::kCity, "dal");
  EXPECT_EQ(result.next, Place::browse());
  const std::vector<std::string> lines = f.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], spaces(33) + "dal");
  EXPECT_EQ(lines[lines.size() - 3], "");
  EXPECT_EQ(lines[lines.size() - 2], spaces(29) + "Working! Please Wait!");
  EXPECT_EQ(f.printOf(spaces(29) + "Working!").colour, 7);
  EXPECT_EQ(f.printOf(" Please Wait!").colour, 1);
}

TEST_F(SearchEntryTest, ACallerWhoHasTypedIsNeverTimedOut) {
  f.host.queueKey("D");
  f.host.queueKey("\r", 5000);
  EXPECT_EQ(f.run(Place::searchEntry(SortKey::kCity)), Place::browse());
  EXPECT_EQ(f.alerts(), 0);
  // Backspace takes the typed text back: then the idle limits hold again.
  f.host.clearOps();
  f.host.queueKey("D");
  f.host.queueKey("\b");
  EXPECT_TRUE(f.endsWith(Place::searchEntry(SortKey::kCity), CallEnd::kIdleTimeOut));
  EXPECT_EQ(f.alerts(), 4);
}

TEST_F(SearchEntryTest, TheNoMatchNoticeNamesTheFoldedTextThenTheEntryComesBack) {
  const SearchResult result = search(f, SortKey::kCity, "zzz");
  ASSERT_EQ(result.next, Place::noMatch(SortKey::kCity));
  f.host.clearOps();
  f.host.queueKey("x");
  EXPECT_EQ(f.run(result.next), Place::searchEntry(SortKey::kCity));
  EXPECT_EQ(f.lines()[1], spaces(25) + "There are no matches for <BEL>ZZZ");  // 27 − 1.5
}

TEST_F(SearchEntryTest, AMissingGroupFileIsReportedAfterWorking) {
  std::filesystem::remove("HMCITY.ALF");
  f.host.queueKeys("dal\r");
  EXPECT_TRUE(f.endsWith(Place::searchEntry(SortKey::kCity), CallEnd::kAborted));
  const std::string shown = f.host.transcript();
  const size_t working = shown.find("Working! Please Wait!\n");
  ASSERT_NE(working, std::string::npos);
  EXPECT_NE(shown.find("File not found.\n", working), std::string::npos);
  EXPECT_NE(shown.find("Error # 53 in line 710.\n", working), std::string::npos);
}

TEST_F(SearchEntryTest, AFileStepTheTrapAbandonsLeadsBackToTheKeyMenu) {
  // A missing file the operation was prepared for: the trap continues after
  // the failed step, and the search, proving nothing, shows no notice and
  // browses nothing. The group file first, then the position file.
  f.database.disk.failOpenAsPreparedMissing("HMCITY.ALF");
  EXPECT_EQ(search(f, SortKey::kCity, "dal").next, Place::keyMenu(SortKey::kCity));
  f.database.disk.passAll();
  f.database.disk.failOpenAsPreparedMissing("NET.NDX");
  EXPECT_EQ(search(f, SortKey::kNet, "1").next, Place::keyMenu(SortKey::kNet));
}

// A file of the search that opens but fails as it is measured or read: the
// trap reports it at the step that read it, and the call ends.
TEST(SearchFileFaults, AFileThatFailsAsItIsReadIsReportedAtItsStep) {
  const struct {
    const char* name;
    void (*breakIt)(FailingFiles&);
    const char* message;
    const char* where;
  } cases[] = {
      {"the group file's read fails", [](FailingFiles& disk) { disk.failReads("HMCITY.ALF", EIO); },
       "Comm Port I/O Error.", "Error # 57 in line 710."},
      {"the position file cannot be measured",
       [](FailingFiles& disk) { disk.failStat("CITY.NDX", EIO); }, "Comm Port I/O Error.",
       "Error # 57 in line 720."},
      {"the position file's read fails",
       [](FailingFiles& disk) { disk.failReads("CITY.NDX", EACCES); }, "Permission denied.",
       "Error # 70 in line 720."},
      {"the position file's read comes up short",
       [](FailingFiles& disk) { disk.cutReads("CITY.NDX"); }, "Input past end of file.",
       "Error # 62 in line 720."},
      {"the data file's read fails", [](FailingFiles& disk) { disk.failReads("HRMD.DAT", EIO); },
       "Comm Port I/O Error.", "Error # 57 in line 730."},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    writeTestDatabase(kBoards);
    DoorFixture f;
    f.openDatabase();
    c.breakIt(f.database.disk);
    f.host.queueKeys("dal\r");
    EXPECT_TRUE(f.endsWith(Place::searchEntry(SortKey::kCity), CallEnd::kAborted)) << c.name;
    std::vector<std::string> lines = f.lines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 3u) << c.name;
    EXPECT_EQ(lines[lines.size() - 3], c.message) << c.name;
    EXPECT_EQ(lines.back(), c.where) << c.name;
  }
}

}  // namespace
}  // namespace hrmd::testing
