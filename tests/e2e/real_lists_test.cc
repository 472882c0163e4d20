// Real FidoNet lists, read where they lie (HRMD_NODELISTS_DIR, or the
// environment's variable of that name) and never copied: a wide build keeps
// every board of them, a Net search across their zones shows that net
// alone, the boards with the longest texts are shown whole within 79
// columns, and a classic build of them writes the files it always wrote.
// Skipped when the lists are not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "quillbrn/sha256.h"
#include "support/command_output.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

// The environment's variable, read at run time, wins over the path compiled in. A variable that is
// set but empty counts as unset, so the compiled path is used.
fs::path listsDirectory() {
  const char* set = std::getenv("HRMD_NODELISTS_DIR");
  return set != nullptr && set[0] != '\0' ? fs::path(set) : fs::path(HRMD_NODELISTS_DIR);
}

// The list's path; the test is skipped without it.
#define REQUIRE_LIST(var, name)                   \
  const fs::path var = listsDirectory() / (name); \
  if (!fs::exists(var)) GTEST_SKIP() << "no " << (var).string() << " (the real lists)"

// Binary mode keeps carriage returns and the 0x1A byte as they are, which both the line reader and
// the digests below depend on. A file that can't be opened reads as an empty string, so it shows
// up as a wrong count or digest rather than as an error here.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One entry of an FTS-5000 list, as the test reads it for itself.
struct Entry {
  // Zone and net are carried down from the lines above an entry; node is 0 for a zone, region or
  // host line.
  int zone = 0;
  int net = 0;
  int node = 0;
  std::string name, city, sysop;
};

// The list writes a blank as an underscore. Undoing that lets a name be typed to the door and
// compared with its screen as it stands.
std::string spaced(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// Walks the list once, carrying the current zone and net from line to line, since an ordinary line
// gives just its own number. "Zone,2", "Host,5020" and ",545", each with its other fields, become
// 2:2/0, 2:5020/0 and 2:5020/545. Entries stay in the list's order. This reader shares no code
// with the builder, so its counts and addresses are an independent check.
std::vector<Entry> entriesOf(const std::string& list) {
  std::vector<Entry> entries;
  std::istringstream lines(list);
  std::string line;
  int zone = 0;
  int net = 0;
  while (std::getline(lines, line)) {
    // getline cuts at the line feed, so a CR LF ending leaves the CR behind; without this it would
    // stay on the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comment lines start with a semicolon; 0x1A is the end-of-file mark of DOS text files.
    if (line.empty() || line[0] == ';' || line[0] == '\x1a') continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    // Splitting keeps an empty first field, so in ",545,..." the number is still f[1], as it is in
    // "Host,5020,...".
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    // Guarantees that the indexes up to f[4] used below exist.
    if (f.size() < 7) continue;
    const int number = std::atoi(f[1].c_str());
    Entry e;
    if (f[0] == "Zone") {
      // A zone line opens a net of the same number: "Zone,2" is 2:2/0, and boards listed before
      // the first region or host belong to net 2.
      zone = net = number;
      e.node = 0;
    } else if (f[0] == "Region" || f[0] == "Host") {
      net = number;
      e.node = 0;
    } else {
      // Any other first field, empty or a keyword, leaves zone and net alone; the number is the
      // board's own within the current net.
      e.node = number;
    }
    e.zone = zone;
    e.net = net;
    e.name = spaced(f[2]);
    e.city = spaced(f[3]);
    e.sysop = spaced(f[4]);
    entries.push_back(e);
  }
  return entries;
}

// The options go in unquoted so that the shell splits them into words, while the paths are quoted.
// Error output is merged into the text, so messages can be checked whichever stream they came by.
CommandOutput build(const fs::path& directory, const std::string& options, const fs::path& list) {
  fs::create_directories(directory);
  return runCommand("'" + std::string(HRMD_QUILLBRN_BINARY) + "' " + options + " -o '" +
                    directory.string() + "' '" + list.string() + "' 2>&1");
}

// The rows of the last record screen on `bytes`, heading to prompt.
std::vector<std::string> recordRows(const std::string& bytes) {
  // The bytes are drawn on a terminal first, because cursor movements decide where text ends up;
  // the raw bytes need not be in row order.
  VtermScreen screen;
  screen.feed(bytes);
  int heading = -1;
  for (int r = 0; r < screen.rows(); ++r) {
    // No break here: a later match replaces an earlier one, so the lowest heading on the screen
    // wins.
    if (screen.row(r).starts_with("Address ")) heading = r;
  }
  std::vector<std::string> rows;
  // Without a heading the loop never runs and the result is empty, which is why callers check the
  // size before indexing. With one, rows[0] is the heading and rows[1] the line that starts with
  // the address.
  for (int r = std::max(heading, 0); heading >= 0 && r < screen.rows(); ++r) {
    std::string row = screen.row(r);
    // On a row of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased to an empty string.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

class RealLists : public ::testing::Test {
 protected:
  // Must stay declared before db_, whose initializer calls dir_.path(); members are initialized in
  // order of declaration.
  ScratchDirectory dir_{Cwd::kKeep};
  const fs::path db_ = dir_.path() / "db";
};

TEST_F(RealLists, AWideBuildKeepsEveryBoardOfBothLists) {
  struct Case {
    const char* list;
    int boards;
    const char* date;
  };
  for (const Case& c : {Case{"fidonet-2014.txt", 2687, "Friday, May 2, 2014"},
                        Case{"fidonet-1996.362", 33699, "Friday, December 27, 1996"}}) {
    // A skip returns from the whole test, so a missing list also ends the cases after it.
    REQUIRE_LIST(list, c.list);
    // Checks the list file itself before the builder runs, so a different edition of the list
    // fails here and isn't taken for a builder error.
    ASSERT_EQ(static_cast<int>(entriesOf(readFile(list)).size()), c.boards) << c.list;
    const fs::path db = db_ / c.list;
    const CommandOutput built = build(db, "--wide", list);
    ASSERT_EQ(built.status, 0) << built.text;
    EXPECT_TRUE(built.text.starts_with("quillbrn: read " + list.string() + ", the list of " +
                                       c.date + "\nquillbrn: " + std::to_string(c.boards) +
                                       " records written to " + db.string() + "\n"))
        << built.text;
    // Nothing skipped, nothing cut.
    EXPECT_EQ(built.text.find("skipped"), std::string::npos) << built.text;
    EXPECT_EQ(built.text.find(" cut "), std::string::npos) << built.text;
    // The file is exactly 212 bytes a board with nothing before or after: 2687 boards make 569,644
    // bytes.
    EXPECT_EQ(fs::file_size(db / "HRMDWIDE.DAT"), static_cast<uintmax_t>(c.boards) * 212);
  }
}

TEST_F(RealLists, ANetSearchOverFourZonesShowsThatNetAloneWithEachBoardsZone) {
  REQUIRE_LIST(list, "fidonet-2014.txt");
  std::vector<std::string> expected;
  for (const Entry& e : entriesOf(readFile(list))) {
    if (e.net == 5020) {
      expected.push_back(std::to_string(e.zone) + ":5020/" + std::to_string(e.node));
    }
  }
  // With a single board neither the stepping nor the order would be put to the test.
  ASSERT_GT(expected.size(), 1u);
  ASSERT_EQ(build(db_, "-q --wide", list).status, 0);
  ScriptedCaller caller(localCall(db_.string()));
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  // A opens a key menu, 2 picks the Net key there, and the five dashes are the entry field. Each
  // wait comes before the next key, so no key is sent ahead of its prompt.
  caller.send("A");
  ASSERT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
  caller.send("2");
  ASSERT_TRUE(caller.waitFor("(-----)")) << caller.pendingText();
  caller.send("5020\r");
  ASSERT_TRUE(caller.waitFor("Records Selected: " + std::to_string(expected.size())))
      << caller.pendingText();
  std::vector<std::string> shown;
  for (size_t i = 0; i < expected.size(); ++i) {
    // The search itself shows the first board, so N is sent just for those after it.
    if (i > 0) caller.send("N");
    ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
    const std::vector<std::string> rows = recordRows(caller.screenBytes());
    ASSERT_GE(rows.size(), 2u);
    // The address is the row's first word, such as 2:5020/545.
    shown.push_back(rows[1].substr(0, rows[1].find(' ')));
  }
  // In zone then node order, as the Net key sorts them; the list's order
  // is by zone already.
  std::vector<std::string> sorted = expected;
  // stoi stops at the colon, so it reads the zone from the whole address; the node is what follows
  // the slash. Comparing numbers puts node 545 before 1042, which comparing text would not.
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    const int za = std::stoi(a), zb = std::stoi(b);
    const int na = std::stoi(a.substr(a.find('/') + 1)), nb = std::stoi(b.substr(b.find('/') + 1));
    return za != zb ? za < zb : na < nb;
  });
  EXPECT_EQ(shown, sorted);
  caller.send("M");
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  leaveFromTheMainMenu(caller);
}

// The boards with the longest name, city and sysop of the 1996 list (the
// longest of both lists) are shown whole, each line within 79 columns.
TEST_F(RealLists, TheLongestTextsAreShownWholeWithin79Columns) {
  REQUIRE_LIST(list, "fidonet-1996.362");
  const std::vector<Entry> entries = entriesOf(readFile(list));
  // In ASCII text a byte is one column, which the length checks below rely on. The cast matters
  // where char is signed: bytes from 0x80 up would be negative and pass the test.
  const auto ascii = [](const Entry& e) {
    for (const std::string* text : {&e.name, &e.city, &e.sysop}) {
      for (char c : *text) {
        if (static_cast<unsigned char>(c) > 126) return false;
      }
    }
    return true;
  };
  // Takes the field as a pointer to member, so one search serves name, city and sysop. The strict
  // comparison keeps the first of equally long texts.
  const auto longest = [&](std::string Entry::*text) {
    const Entry* best = nullptr;
    for (const Entry& e : entries) {
      if (ascii(e) && (best == nullptr || (e.*text).size() > (best->*text).size())) best = &e;
    }
    return *best;
  };
  ASSERT_EQ(build(db_, "-q --wide", list).status, 0);
  for (std::string Entry::*text : {&Entry::name, &Entry::city, &Entry::sysop}) {
    const Entry board = longest(text);
    // Packs zone and net into one number to mark failures: 2:5020 shows as 205020.
    SCOPED_TRACE(board.zone * 100000 + board.net);
    ScriptedCaller caller(localCall(db_.string()));
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
    caller.send("F");  // by the BBS name, typed whole
    ASSERT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
    caller.send("2");
    ASSERT_TRUE(caller.waitFor("(" + std::string(56, '-') + ")")) << caller.pendingText();
    caller.send(board.name + "\r");
    // The closing blank keeps 1:100/1 from matching 1:100/10.
    const std::string address = std::to_string(board.zone) + ":" + std::to_string(board.net) + "/" +
                                std::to_string(board.node) + " ";
    std::vector<std::string> rows;
    // Several boards may share a name, so the records are stepped through until the wanted address
    // shows, 20 at most. If it never does, rows holds the last record seen and the address check
    // below fails.
    for (int step = 0; step < 20; ++step) {
      if (step > 0) caller.send("N");
      ASSERT_TRUE(caller.waitFor(recordPrompt("BBS Name"))) << caller.pendingText();
      rows = recordRows(caller.screenBytes());
      if (rows.size() > 1 && rows[1].starts_with(address)) break;
    }
    ASSERT_GE(rows.size(), 6u);
    EXPECT_TRUE(rows[1].starts_with(address)) << rows[1];
    EXPECT_EQ(rows[3], board.name);
    // City and sysop share a row, the sysop from column 41 on. Trailing blanks are already gone,
    // so the sysop must match to the end of the row: a text cut short or followed by anything
    // fails.
    EXPECT_EQ(rows[5].substr(0, board.city.size()), board.city);
    EXPECT_EQ(rows[5].substr(41), board.sysop);
    for (const std::string& row : rows) EXPECT_LE(row.size(), 79u) << row;
    caller.send("M");
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
    leaveFromTheMainMenu(caller);
  }
}

// sha256sum of every file of `quillbrn -q OPTIONS LIST`, as the builder
// wrote them before there was a wide layout.
struct ClassicBuild {
  const char* list;
  const char* options;
  // File name to SHA-256 in lowercase hex.
  std::map<std::string, std::string> digests;
};

// The 1996 list is narrowed by its options because the whole of it is refused, as the end of the
// test below shows.
const ClassicBuild kClassicBuilds[] = {
    {"fidonet-2014.txt",
     "-q",
     {{"BAUD.NDX", "78c0d0cc97450025a38bb312bd2033cc85cc25bb535843a545c998bf00661015"},
      {"BBS.NDX", "48e96f4b40d3c0d1bf8423aab4e49c9fe13400552a7267c362bf603afeeeecc9"},
      {"CITY.NDX", "0c57238bfa27fd24251674381f86f1a384e63de8cbc41b35cf69c764cbdd021e"},
      {"HMBAUD.ALF", "202ddbb2fc93c07362a6898a23b2834205b4907cc84ea8b7aab736917be2f996"},
      {"HMBBS.ALF", "a08282b43f79ac7ebef43c578c086aacd537a8058157cf6dd5257c851f956050"},
      {"HMCITY.ALF", "d8579990f39a28c7332c7ac3fb98002aaee3b4132d9f0b124b7f166394f05751"},
      {"HMNET.ALF", "d5e62cb75fe5e133a5b10990a70c5cfc1c3fd6a46996230f99218bc88ee5c987"},
      {"HMNODE.ALF", "28b29ac42bc41ed09b6de61a9438e349e609ecffec8355367be3cbe656c6dacb"},
      {"HMPHONE.ALF", "31449704cf7b7079a2b7831a00ad978ddf3e91fd620da49ba3bc29273117af91"},
      {"HMSYSOP.ALF", "e8920fe81fc923767173db6b29f86f9dd4507c8e69f056964abaa05227bc316b"},
      {"HRMD.DAT", "c96c9271031e0ad96db8b47df541789af4fdb9c398196514bcfb20269e66b75f"},
      {"HRMDTEL.DAT", "365777c5212ac91ced701973ab5695b0e0bb9321cd098bfcc38d21db6428b7b0"},
      {"NET.NDX", "e37507f4d5d98a52fa3c09e2b98006ef05bd98f541873f78d3995430f797fdc5"},
      {"NODE.NDX", "60887c123f2ef337c9e9db322b0ef145d42f72038655fb955336cbbca13826c9"},
      {"PHONE.NDX", "92800b9b4c60f52d959b3001345d26351ad400c8954a9e74ba2d55e1510ca772"},
      {"SYSOP.NDX", "c10350487e1f37e0f67325a0d047441e7bf7e2f3911882ec87aafea65b1e4243"}}},
    {"fidonet-1996.362",
     "-q --zone 1 --country 1",
     {{"BAUD.NDX", "e9e14135f2d367f3f124d40475d534fb453fc60f83be69716be041e6aee42141"},
      {"BBS.NDX", "9abb4818da72cc44cb53042c38b8535fcf1c3906b3799caec52cd026959cfcfb"},
      {"CITY.NDX", "9c79b7b4c06e04f9bb9aa3d40b88e796cb415d9a1fc82c63428953e0d6fe40bf"},
      {"HMBAUD.ALF", "e8029382a2e408d2c7d9bbecfaee872752270b2010eb2c2c4f7f52fee2c24ed8"},
      {"HMBBS.ALF", "dd824a0f4f75d5508a051ae97f0609a281d5a5b829cb7e05bb0d44869daaf0ab"},
      {"HMCITY.ALF", "182d6d5a6043271a4b85dc6c378fba0d19a1e07343ce1d5eb28d287915ba3dc1"},
      {"HMNET.ALF", "99a3052250b9bb38c955a0a9891610ee60d2b917a13dd14ece2189c6895aa9c9"},
      {"HMNODE.ALF", "f3d7b7e2ecb78c19d022456ef76426d3235399e0258ae61ff0b389c2da283d7c"},
      {"HMPHONE.ALF", "0f8e85d533a8a29bf6367f16b44603c81c4680c13c05725389da8b452c3ada25"},
      {"HMSYSOP.ALF", "e72645833de9d8ac017ae4ab4c12d3feb308ae384c093a17d335b31dd43834a7"},
      {"HRMD.DAT", "08d53fe5cb0e093fad9e6697c0c38773ba44f033913881e034970c44c218d867"},
      {"HRMDTEL.DAT", "b9e5058e04a53dcaba5bb8b7ec7fc3cb240684a9f5dd08a57903b8b1040d11bc"},
      {"NET.NDX", "7de9b98a390ee1e4de1836889797e1d16637d8ec0801307f4272586901dcbf9e"},
      {"NODE.NDX", "483ea67c8851ddd9e8aad0183651b171ee955961b662ff3ade5d1b0783f9cf6a"},
      {"PHONE.NDX", "cc597a852520496f572cdaa159d849172749843f012bb4d6f86b48879de639d9"},
      {"SYSOP.NDX", "11002373fe8ac3e6f30e436d0060446559b8c31185ade7a54fc90a0fcfd30082"}}},
};

TEST_F(RealLists, AClassicBuildWritesTheFilesItAlwaysWrote) {
  for (const ClassicBuild& c : kClassicBuilds) {
    REQUIRE_LIST(list, c.list);
    const fs::path db = db_ / c.list;
    const CommandOutput built = build(db, c.options, list);
    ASSERT_EQ(built.status, 0) << built.text;
    std::map<std::string, std::string> digests;
    // Digests whatever the directory holds, so comparing the maps also catches a file that is
    // missing or one too many.
    for (const fs::directory_entry& file : fs::directory_iterator(db)) {
      digests[file.path().filename().string()] = sha256Hex(readFile(file.path()));
    }
    EXPECT_EQ(digests, c.digests) << c.list << " " << c.options;
  }
  // The whole 1996 list is more than a classic database holds.
  REQUIRE_LIST(list, "fidonet-1996.362");
  // Built in a directory of its own, away from the databases above. The list has 33699 boards, and
  // the refusal is expected to be printed even under -q.
  const CommandOutput refused = build(db_ / "whole", "-q", list);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.text.find("more than the 9999 a database can hold"), std::string::npos)
      << refused.text;
}

}  // namespace
}  // namespace hrmd::testing
