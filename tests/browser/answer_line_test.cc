// The probe's answer on the record screens: beside the telnet address when
// it fits within 79 columns, else under it; in the screens' colours; and
// every screen as it was for a database never probed, a board without an
// address and a results file that cannot be used (one door-log line).
#include "browser/answer_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/record_browser.h"
#include "browser/record_screen.h"
#include "browser/wide_record_screen.h"
#include "nodedb/probe_record.h"
#include "search/test_database.h"
#include "support/door_fixture.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"
#include "support/telnet_entry.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<TestNode> kBoards = {
    {"101", "  1", "Unpublished", " 96", "Dallas", "Alpha BBS", "Ann Smith", "Smith"},
    {"102", "  2", "Unpublished", " 96", "Denton", "Beta BBS", "Bob Jones", "Jones"},
    {"103", "  3", "Unpublished", " 96", "Dublin", "Gamma BBS", "Cy Smithers", "Smithers"},
    {"104", "  4", "Unpublished", " 96", "Durant", "Delta BBS", "Di Jones", "Jones"},
    {"105", "  5", "Unpublished", " 96", "Dayton", "Eta BBS", "Ed Smith", "Smith"},
};

const std::string kPrompt = "\n45 min. Press (N, P, R, H/?, E, C, M, Another City)";
// 55 characters: with the heading, 71 columns; no answer fits beside it.
const std::string kLongHost = std::string(51, 'l') + ".net";

std::time_t at(const char* text) {
  return *readProbeTime(text);
}

ProbeEntry entry(const std::string& host, int port, ProbeResult last, const char* first,
                 const char* lastTried, const char* answered) {
  ProbeEntry e{host, port, last, at(first), at(lastTried), std::nullopt};
  if (answered != nullptr) e.lastAnswered = at(answered);
  return e;
}

// A results file of `entries`, sorted by key as quillbrn writes them.
std::string resultsFile(std::vector<ProbeEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const ProbeEntry& a, const ProbeEntry& b) {
    return probeKey(a.host, a.port) < probeKey(b.host, b.port);
  });
  std::string bytes = probeHeaderBytes({entries.size(), at("20270103040000"), 21});
  for (const ProbeEntry& e : entries) bytes += probeEntryBytes(e);
  return bytes;
}

const std::vector<ProbeEntry> kResults = {
    entry("bbs.example.net", 2323, ProbeResult::kAnswered, "20261001040000", "20270103040005",
          "20270103040005"),
    entry("2001:db8::1", 23, ProbeResult::kNoAnswer, "20261001040000", "20270103040010",
          "20261012040000"),
    entry(kLongHost, 23, ProbeResult::kRefused, "20261001040000", "20270103040000", nullptr),
    entry("inside.example.net", 23, ProbeResult::kNotTried, "20261001040000", "20270103040000",
          nullptr),
};

struct AnswerLineTest : ::testing::Test {
  AnswerLineTest() {
    writeTestDatabase(kBoards);
    dir.write("HRMDTEL.DAT", telnetEntry("bbs.example.net", 2323) + telnetEntry("2001:db8::1", 23) +
                                 telnetEntry(kLongHost, 23) +
                                 telnetEntry("inside.example.net", 23) + kBlankTelnetEntry);
  }
  // Opens the database and its results as a call does and browses all five
  // boards with `keys`; returns what the caller was sent.
  std::string browse(const std::string& keys) {
    f.openDatabase();
    f.call.probeResults.open(log);
    f.selection().records.clear();
    for (int n = 1; n <= 5; ++n) f.selection().records.append(n);
    f.selection().key = SortKey::kCity;
    f.selection().origin = Place::keyMenu(SortKey::kCity);
    f.host.queueKeys(keys);
    f.run(Place::browse());
    return f.host.transcript();
  }
  ScratchDirectory dir;
  DoorFixture f;
  RecordingLog log;
};

TEST_F(AnswerLineTest, EachAnswerStandsBesideTheAddressOrUnderIt) {
  dir.write("HRMDPRB.DAT", resultsFile(kResults));
  const std::string shown = browse("NNNNM");
  EXPECT_NE(shown.find("Telnet          bbs.example.net:2323  answered 3 Jan 2027\n" + kPrompt),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Telnet          2001:db8::1  no answer since 12 Oct 2026\n" + kPrompt),
            std::string::npos)
      << shown;
  EXPECT_NE(
      shown.find("Telnet          " + kLongHost + "\n                never answered\n" + kPrompt),
      std::string::npos)
      << shown;
  // An address the probe was not allowed to try: it knows nothing of it.
  EXPECT_NE(shown.find("Telnet          inside.example.net\n" + kPrompt), std::string::npos);
  EXPECT_TRUE(log.lines.empty());
  for (const std::string& line : f.lines()) EXPECT_LE(line.size(), 79u) << line;
  // The words in the text colour, the date in the figure colour, the
  // address as ever.
  EXPECT_EQ(f.printOf("bbs.example.net:2323  ").colour, 7);
  EXPECT_EQ(f.printOf("answered ").colour, 2);
  EXPECT_EQ(f.printOf("3 Jan 2027").colour, 6);
  EXPECT_EQ(f.printOf("3 Jan 2027").name, "writeLine");
  EXPECT_EQ(f.printOf("no answer since ").colour, 2);
  EXPECT_EQ(f.printOf("never answered").colour, 2);
  EXPECT_EQ(f.printOf(std::string(16, ' ')).colour, 7);
}

// The line under the address starts where the address does, and the wide
// screen shows the same line at its end.
TEST_F(AnswerLineTest, TheWideScreenShowsTheSameLines) {
  RecordBrowser& browser = f.browser();
  setFieldColours(browser, SortKey::kNet);
  browser.layout = &kWideLayout;
  browser.shownZone = "00002";
  browser.shownRecord = {"",    "05020",       "01234",       "7-495-555-0107",
                         "336", "Krasnogorsk", "The Lantern", "Vlad"};
  browser.shownTelnet = "bbs.example.net:2323";
  browser.shownAnswer = "no answer since 12 Oct 2026";
  f.selection().records.clear();
  f.selection().records.append(1);
  f.selection().key = SortKey::kNet;
  drawWideRecordScreen(f.door, f.selection(), browser);
  EXPECT_NE(
      f.host.transcript().find(
          "Vlad\nTelnet          bbs.example.net:2323  no answer since 12 Oct 2026\n\n45 min."),
      std::string::npos)
      << f.host.transcript();
  f.host.clearOps();
  browser.shownTelnet = kLongHost;
  browser.shownAnswer = "answered 3 Jan 2027";
  drawWideRecordScreen(f.door, f.selection(), browser);
  EXPECT_NE(f.host.transcript().find("Telnet          " + kLongHost +
                                     "\n                answered 3 Jan 2027\n\n45 min."),
            std::string::npos)
      << f.host.transcript();
}

TEST(AnswerText, TheAnswerSaysWhatTheLastTriesGave) {
  EXPECT_EQ(answerText(kResults[0]), "answered 3 Jan 2027");
  EXPECT_EQ(answerText(kResults[1]), "no answer since 12 Oct 2026");
  EXPECT_EQ(answerText(kResults[2]), "never answered");
  EXPECT_EQ(answerText(kResults[3]), "");
  EXPECT_EQ(answerText(std::nullopt), "");
  // Silent after an answer is no answer since it.
  EXPECT_EQ(answerText(entry("a.example.net", 23, ProbeResult::kSilent, "20260101000000",
                             "20260301000000", "20260201235959")),
            "no answer since 1 Feb 2026");
}

// Whatever is wrong with the results file, the screens are those of a
// database never probed, and the log has one line saying why.
TEST_F(AnswerLineTest, AResultsFileThatCannotBeUsedGivesNoAnswerLinesAndOneLogLine) {
  const std::string neverProbed = browse("NNNNM");
  EXPECT_EQ(neverProbed.find("answer"), std::string::npos);
  EXPECT_TRUE(log.lines.empty());
  const std::string sound = resultsFile(kResults);
  std::string damagedEntry = sound;
  // The first entry's letter: 2001:db8::1's, first in the keys' order.
  damagedEntry[kProbeEntryLength + kProbeKeyLength + 1] = '?';
  std::string otherVersion = sound;
  otherVersion[7] = '2';
  const struct {
    const char* name;
    std::string bytes;
    std::string logLine;
  } rows[] = {
      {"another version", otherVersion,
       "probe: HRMDPRB.DAT is of another version of quillbrn; no answer lines this call"},
      {"no header", "garbage\n",
       "probe: HRMDPRB.DAT is damaged (its first line is no results file's); no answer lines "
       "this call"},
      {"cut short", sound.substr(0, sound.size() - 1),
       "probe: HRMDPRB.DAT has " + std::to_string(sound.size() - 1) +
           " bytes where its 4 entries need " + std::to_string(sound.size()) +
           "; no answer lines this call"},
      {"empty", "",
       "probe: HRMDPRB.DAT is damaged (its first line is no results file's); no answer lines "
       "this call"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    dir.write("HRMDPRB.DAT", row.bytes);
    f.host.clearOps();
    log.lines.clear();
    EXPECT_EQ(browse("NNNNM"), neverProbed);
    EXPECT_EQ(log.lines, (std::vector<std::string>{row.logLine}));
  }
  // A damaged entry costs its own board's line alone, noted once.
  dir.write("HRMDPRB.DAT", damagedEntry);
  f.host.clearOps();
  log.lines.clear();
  const std::string shown = browse("NNNNNNNNNNM");
  EXPECT_NE(shown.find("answered 3 Jan 2027"), std::string::npos);
  EXPECT_EQ(shown.find("no answer since"), std::string::npos);
  EXPECT_NE(shown.find("Telnet          2001:db8::1\n"), std::string::npos);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"probe: entry 1 of HRMDPRB.DAT is damaged, so its board "
                                      "shows no answer line (later damaged entries are not "
                                      "noted)"}));
  EXPECT_NE(log.lines[0].find("probe: entry "), std::string::npos) << log.lines[0];
  // A directory in its place.
  fs::remove(dir.path() / "HRMDPRB.DAT");
  fs::create_directory(dir.path() / "HRMDPRB.DAT");
  f.host.clearOps();
  log.lines.clear();
  EXPECT_EQ(browse("NNNNM"), neverProbed);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "probe: HRMDPRB.DAT is not a plain file; no answer lines this call"}));
}

// A build of an install shows the install root's results; a plain
// directory never reads its parent's.
TEST_F(AnswerLineTest, ABuildOfAnInstallReadsTheResultsBesideCurrent) {
  const fs::path build = dir.path() / "db" / "db-20270103-040000";
  fs::create_directories(build);
  for (const auto& file : fs::directory_iterator(dir.path())) {
    if (file.is_regular_file()) fs::copy_file(file.path(), build / file.path().filename());
  }
  dir.write("db/HRMDPRB.DAT", resultsFile(kResults));
  fs::current_path(build);
  const std::string plain = browse("M");
  EXPECT_EQ(plain.find("answered"), std::string::npos) << "no link: no install";
  fs::create_directory_symlink("db-20270103-040000", dir.path() / "db" / "current");
  f.host.clearOps();
  EXPECT_NE(browse("M").find("bbs.example.net:2323  answered 3 Jan 2027"), std::string::npos);
  fs::current_path(dir.path());
}

}  // namespace
}  // namespace hrmd::testing
