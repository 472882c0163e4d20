// A present-day network's list (data/present-day/NODELIST.233: telnet with
// and without a port, INA alone, a host in the system name, a board flagged
// MO, a bad host, IPv6, a net above 999) built by the real builder and shown
// by the real door: the telnet file's entries, the telnet line of each
// record screen, the screens of a database without the file, and
// --callers-only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "support/command_output.h"
#include "support/telnet_entry.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

const std::string kList = std::string(HRMD_SAMPLE_DIR) + "/../present-day/NODELIST.233";
// The summary's line naming it.
const std::string kReadLine = "quillbrn: read " + kList + ", the list of Friday, August 21, 2026\n";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the list into `directory` with `options`; what the builder said.
CommandOutput build(const fs::path& directory, const std::string& options) {
  fs::create_directories(directory);
  return runCommand("'" + std::string(HRMD_QUILLBRN_BINARY) + "' " + options + " -o '" +
                    directory.string() + "' '" + kList + "' 2>&1");
}

const std::string kBbsTemplate = "(--------------------)";

// A local call in `directory` at the BBS Name key's search entry.
struct BbsSearch {
  explicit BbsSearch(const fs::path& directory, const std::vector<std::string>& more = {}) {
    CallerStart start = localCall(directory.string());
    start.argv.insert(start.argv.end(), more.begin(), more.end());
    caller.emplace(start);
    EXPECT_TRUE(caller->waitFor(kMainMenuPrompt)) << caller->pendingText();
    caller->send("F");
    EXPECT_TRUE(caller->waitFor(kKeyMenuPrompt)) << caller->pendingText();
    caller->send("2");
    EXPECT_TRUE(caller->waitFor(kBbsTemplate)) << caller->pendingText();
  }
  // Searches for `text` and returns the bytes of the record screen, then
  // goes back to the search entry (A).
  std::string recordScreen(const std::string& text) {
    caller->send(text + "\r");
    EXPECT_TRUE(caller->waitFor(recordPrompt("BBS Name"))) << text << ": " << caller->pendingText();
    std::string bytes = caller->screenBytes();
    caller->send("A");
    EXPECT_TRUE(caller->waitFor(kBbsTemplate)) << caller->pendingText();
    return bytes;
  }
  void leave() {
    caller->send("\r");  // an empty entry goes back to the key's menu
    EXPECT_TRUE(caller->waitFor(kKeyMenuPrompt)) << caller->pendingText();
    caller->send("4");
    EXPECT_TRUE(caller->waitFor(kMainMenuPrompt)) << caller->pendingText();
    leaveFromTheMainMenu(*caller);
  }
  std::optional<ScriptedCaller> caller;
};

// The rows of a record screen below its "City ... BBS Name" heading: the
// values, then the telnet line when there is one, then the empty line and
// the prompt.
std::vector<std::string> rowsBelowTheNames(const std::string& bytes) {
  VtermScreen screen;
  screen.feed(bytes);
  const int heading = screen.findRow("City            BBS Name");
  std::vector<std::string> rows;
  for (int r = heading + 1; r >= 1 && r < screen.rows() && rows.size() < 4; ++r) {
    rows.push_back(screen.row(r));
  }
  return rows;
}

class PresentDay : public ::testing::Test {
 protected:
  ScratchDirectory dir_{Cwd::kKeep};
  const fs::path db_ = dir_.path() / "db";
};

TEST_F(PresentDay, TheBuilderWritesEachRecordsTelnetAddressAndCountsThem) {
  const CommandOutput built = build(db_, "-v");
  ASSERT_EQ(built.status, 0) << built.text;
  EXPECT_EQ(built.text,
            kList +
                ":14: ITN host 'bad_host!' is not a host name or an IP address; no telnet "
                "address\n" +
                kList +
                ":17: ITN names no host, there is no INA flag, and the system name "
                "'_Hidden_Lantern' is no host name: it holds '_', the list's space; no telnet "
                "address\n" +
                kList + ":18: net 1200 is above 999, entry skipped\n" + kList +
                ":19: net 1200 is above 999, entry skipped\n" + kReadLine +
                "quillbrn: 11 records written to " + db_.string() +
                "\n"
                "quillbrn: 2 of 13 entries skipped with a net above 999: a classic database "
                "holds nets and nodes 0 to 999 only; --wide keeps every one\n"
                "quillbrn: 7 records with a telnet address\n");
  EXPECT_EQ(readFile(db_ / "HRMDTEL.DAT"),
            telnetEntry("zc.lantern.example", 23) + kBlankTelnetEntry +
                telnetEntry("mill.example.net", 2323) + telnetEntry("anvil.example.net", 23) +
                kBlankTelnetEntry + telnetEntry("bbs.lamp.example", 23) +
                telnetEntry("mailer.example.net", 60177) + kBlankTelnetEntry +
                telnetEntry("2001:db8::66", 2323) + telnetEntry("192.0.2.8", 23) +
                kBlankTelnetEntry);
  EXPECT_EQ(fs::file_size(db_ / "HRMD.DAT"), 11u * 95);
}

TEST_F(PresentDay, EachRecordScreenShowsHowToReachTheBoard) {
  ASSERT_EQ(build(db_, "-q").status, 0);
  const std::string prompt = "120 min. Press (N, P, R, H/?, E, C, M, Another BBS Name)";
  const struct {
    const char* search;
    const char* values;
    const char* telnet;  // "" for none
  } rows[] = {
      {"quiet", "Harrow UK       Quiet Mill BBS            Cy Example",
       "Telnet          mill.example.net:2323"},
      {"anvil", "Conway AR       Anvil Online              Di Example",
       "Telnet          anvil.example.net"},
      {"binkp", "Dale City       Binkp Only Point          Ed Example", ""},
      {"bbs.lamp", "Denton TX       bbs.lamp.example          Fay Example",
       "Telnet          bbs.lamp.example"},
      {"night", "Dallas TX       Night Mailer              Gus Example",
       "Telnet          mailer.example.net:60177"},
      {"broken", "Dublin IE       Broken Flags BBS          Hy Example", ""},
      {"six", "Austin TX       Six Sixty BBS             Ida Example",
       "Telnet          [2001:db8::66]:2323"},
      {"old", "Tulsa OK        Old Man Board             Gary Williams Jr",
       "Telnet          192.0.2.8"},
      // The leading underscore is no leading space: the board sorts and is
      // found under H.
      {"hidden", "Enid OK         Hidden Lantern            Jo Example", ""},
  };
  BbsSearch door(db_);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.search);
    const std::string bytes = door.recordScreen(row.search);
    std::vector<std::string> expected = {row.values, row.telnet, "", prompt};
    if (*row.telnet == '\0') expected = {row.values, "", prompt, ""};
    EXPECT_EQ(rowsBelowTheNames(bytes), expected);
    if (*row.telnet != '\0') {
      VtermScreen screen;
      screen.feed(bytes);
      const int r = screen.findRow("Telnet  ");
      EXPECT_EQ(screen.colourAt(r, 0), 1) << "the heading's colour";
      EXPECT_EQ(screen.colourAt(r, 16), 7) << "the value colour, whatever the key";
    }
  }
  door.leave();
}

TEST_F(PresentDay, ADatabaseWithoutTheTelnetFileShowsTheScreensAsBefore) {
  ASSERT_EQ(build(db_, "-q").status, 0);
  const fs::path old = dir_.path() / "old";
  ASSERT_EQ(build(old, "-q --no-telnet").status, 0);
  ASSERT_FALSE(fs::exists(old / "HRMDTEL.DAT"));
  std::string quietWith, binkpWith, quietWithout, binkpWithout;
  {
    BbsSearch door(db_);
    quietWith = door.recordScreen("quiet");
    binkpWith = door.recordScreen("binkp");
    door.leave();
  }
  {
    BbsSearch door(old);
    quietWithout = door.recordScreen("quiet");
    binkpWithout = door.recordScreen("binkp");
    door.leave();
  }
  EXPECT_EQ(binkpWith, binkpWithout) << "a record without an address looks the same";
  EXPECT_EQ(quietWithout.find("Telnet"), std::string::npos);
  // With the file, the one line is all that is added.
  const size_t line = quietWith.find("Telnet          ");
  ASSERT_NE(line, std::string::npos);
  const size_t lineStart = quietWith.rfind("\r\n", line) + 2;
  const size_t lineEnd = quietWith.find("\r\n", line) + 2;
  std::string withoutTheLine = quietWith;
  withoutTheLine.erase(lineStart, lineEnd - lineStart);
  EXPECT_EQ(withoutTheLine, quietWithout);
}

TEST_F(PresentDay, CallersOnlyLeavesTheMailerOutAndSaysSo) {
  const CommandOutput built = build(db_, "--callers-only");
  ASSERT_EQ(built.status, 0) << built.text;
  EXPECT_EQ(built.text,
            kReadLine + "quillbrn: 10 records written to " + db_.string() +
                "\n"
                "quillbrn: 2 of 12 entries skipped with a net above 999: a classic database "
                "holds nets and nodes 0 to 999 only; --wide keeps every one\n"
                "quillbrn: 1 entry flagged MO left out (--callers-only)\n"
                "quillbrn: 6 records with a telnet address\n");
  BbsSearch door(db_);
  door.caller->send("\r");
  ASSERT_TRUE(door.caller->waitFor(kKeyMenuPrompt));
  door.caller->send("1");
  ASSERT_TRUE(door.caller->waitFor(recordPrompt("BBS Name"))) << door.caller->pendingText();
  VtermScreen screen;
  screen.feed(door.caller->screenBytes());
  EXPECT_GE(screen.findRow("Records Selected: 10"), 0) << screen.text();
  door.caller->send("M");
  ASSERT_TRUE(door.caller->waitFor(kMainMenuPrompt));
  leaveFromTheMainMenu(*door.caller);
}

TEST_F(PresentDay, TheSysopsLastNameIsFiledWithoutItsSuffix) {
  ASSERT_EQ(build(db_, "-q").status, 0);
  ScriptedCaller caller(localCall(db_.string()));
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  for (const auto& [keys, shows] : std::vector<std::pair<std::string, std::string>>{
           {"G", kKeyMenuPrompt},
           {"2", kBbsTemplate},
           {"williams\r", recordPrompt("Sysops' Last Name")},
           {"M", kMainMenuPrompt}}) {
    caller.send(keys);
    ASSERT_TRUE(caller.waitFor(shows)) << "after " << keys << ": " << caller.pendingText();
    if (keys == "williams\r") {
      VtermScreen screen;
      screen.feed(caller.screenBytes());
      EXPECT_GE(screen.findRow("Records Selected: 1"), 0) << screen.text();
      EXPECT_GE(screen.findRow("Gary Williams Jr"), 0) << screen.text();
    }
  }
  leaveFromTheMainMenu(caller);
}

TEST_F(PresentDay, ATelnetFileOfTheWrongSizeIsOneLineInTheLogAndTheCallGoesOn) {
  ASSERT_EQ(build(db_, "-q").status, 0);
  fs::resize_file(db_ / "HRMDTEL.DAT", 68);
  {
    BbsSearch door(db_, {"--log", "door.log"});
    const std::string bytes = door.recordScreen("quiet");
    EXPECT_EQ(bytes.find("Telnet"), std::string::npos);
    door.leave();
  }
  const std::string log = readFile(db_ / "door.log");
  EXPECT_NE(log.find("]: telnet: HRMDTEL.DAT has 68 bytes where the 11 records of HRMD.DAT "
                     "need 748; no telnet lines this call\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("failure"), std::string::npos) << log;
}

}  // namespace
}  // namespace hrmd::testing
