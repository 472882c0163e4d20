// quillbrn --wide and --classic: every board of the list with its whole
// address, the summary's lines about what a classic database leaves out,
// one layout to a directory, and the choices (--wide, --no-telnet,
// --callers-only) recorded for --from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nodedb/layout.h"
#include "nodedb/node_database.h"
#include "quillbrn/archive_packer.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/weekly_lists.h"
#include "support/failing_files.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::checkedNodeList;
using hrmd::testing::packZip;
using hrmd::testing::ScratchDirectory;
using hrmd::testing::weekDiff;
using hrmd::testing::weekList;

// Two zones; net 2401 and node 1000 are beyond a classic record, and node
// 40000 beyond any FidoNet number.
const char kBody[] =
    "Zone,1,Zone_One,Dallas_TX,Ann_Example,1-999-555-0100,9600,CM\r\n"
    "Host,124,Big_D_Net,Dallas_TX,Bo_Example,1-999-555-0101,9600,\r\n"
    ",1000,Too_Far_For_Three_Digits,Dallas_TX,Ed_Example,1-999-555-0104,33600,\r\n"
    ",40000,Past_FidoNet,Dallas_TX,Ivy_Example,1-999-555-0107,9600,\r\n"
    "Zone,2,Zone_Two,Bonn,Fay_Example,49-999-555-0105,9600,\r\n"
    "Host,2401,Big_Net,Bonn,Gus_Example,49-999-555-0106,9600,\r\n"
    ",1,In_Big_Net_With_A_Name_Of_Forty_Seven_Characters_,Bonn,Hal_Example,"
    "49-999-555-0106,9600,\r\n";
const std::string kList = checkedNodeList(";A Two Zones Nodelist -- Day number 002", kBody);

const std::vector<std::string> kWideFiles = {
    "HRMDWIDE.DAT", "HRMDWTEL.DAT", "HRMDWEXT.DAT", "NET.WDX",   "HWNET.ALF",  "NODE.WDX",
    "HWNODE.ALF",   "PHONE.WDX",    "HWPHONE.ALF",  "BAUD.WDX",  "HWBAUD.ALF", "CITY.WDX",
    "HWCITY.ALF",   "BBS.WDX",      "HWBBS.ALF",    "SYSOP.WDX", "HWSYSOP.ALF"};
const std::vector<std::string> kClassicFiles = {
    "HRMD.DAT",  "HRMDTEL.DAT", "NET.NDX",   "HMNET.ALF",  "NODE.NDX", "HMNODE.ALF",
    "PHONE.NDX", "HMPHONE.ALF", "BAUD.NDX",  "HMBAUD.ALF", "CITY.NDX", "HMCITY.ALF",
    "BBS.NDX",   "HMBBS.ALF",   "SYSOP.NDX", "HMSYSOP.ALF"};

// How many of `names` are in `dir`.
int present(const fs::path& dir, const std::vector<std::string>& names) {
  int n = 0;
  for (const std::string& name : names) n += fs::exists(dir / name) ? 1 : 0;
  return n;
}

TEST(WideBuildTest, KeepsEveryBoardWithItsWholeAddressAndText) {
  ScratchDirectory dir;
  dir.write("NODELIST.002", kList);
  const Outcome run = quillbrn({"--wide", "-v", "NODELIST.002"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "NODELIST.002:5: node 40000 is above 32767, entry skipped\n"
            "quillbrn: read NODELIST.002\n"
            "quillbrn: 6 records written to HRMDWIDE.DAT\n"
            "quillbrn: 1 of 7 entries skipped with a node above 32767: a node list numbers "
            "zones, nets and nodes 0 to 32767 only\n");
  EXPECT_EQ(present(".", kWideFiles), 17);
  EXPECT_EQ(present(".", kClassicFiles), 0);
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kWideLayout);
  ASSERT_EQ(db.recordCount(), 6);
  const NodeRecord far = db.readNodeRecord(3);
  EXPECT_EQ(far.field[kZoneField], "00001");
  EXPECT_EQ(far.field[1], "00124");
  EXPECT_EQ(far.field[2], "01000");
  EXPECT_EQ(far.field[4], "336");
  const NodeRecord named = db.readNodeRecord(6);
  EXPECT_EQ(named.field[kZoneField], "00002");
  EXPECT_EQ(named.field[1], "02401");
  EXPECT_EQ(named.field[6],
            "In Big Net With A Name Of Forty Seven Characters " + std::string(7, ' '));
  // The Net key: net, zone, node; its groups the whole five digits.
  EXPECT_EQ(dir.read("HWNET.ALF"), "000011\r\n000022\r\n001243\r\n024015\r\n");
  EXPECT_EQ(dir.read("NET.WDX"), "     1     4     2     3     5     6");
}

// What the list says of a board beyond its record's fields, a wide build
// keeps beside its data file: Down and Hold, and a baud rate the record's
// three digits of hundreds cannot hold as the list states it. A classic
// build has no room for either: it cuts the rate, and says so.
TEST(WideBuildTest, KeepsTheStatusAndABaudRateItsFieldCannotHoldBesideTheRecords) {
  ScratchDirectory dir;
  dir.write("NODELIST.002",
            checkedNodeList(";A Held Nodelist -- Day number 002",
                            "Host,124,Big_D_Net,Dallas_TX,Bo_Example,999-555-0101,115200,\r\n"
                            "Down,1,Gone_Dark,Dallas_TX,Cy_Example,999-555-0102,9600,\r\n"
                            "Hold,2,Back_Soon,Dallas_TX,Di_Example,999-555-0103,33600,\r\n"
                            "Pvt,3,Quiet,Dallas_TX,Ed_Example,-Unpublished-,1234,\r\n"));
  Outcome run = quillbrn({"--wide", "NODELIST.002"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "quillbrn: read NODELIST.002\n"
            "quillbrn: 4 records written to HRMDWIDE.DAT\n");
  EXPECT_EQ(dir.read("HRMDWEXT.DAT"), "      115200Down        Hold                1234");
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kWideLayout);
  EXPECT_EQ(db.readNodeRecord(1).field[4], "115");  // what the Baud Rate key finds
  fs::create_directory("classic");
  run = quillbrn({"--classic", "-v", "-o", "classic", "NODELIST.002"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "NODELIST.002:2: baud 115200 cut to '115', which the record screen shows as 11500\n"
            "NODELIST.002:5: baud 1234 cut to ' 12', which the record screen shows as 1200\n"
            "quillbrn: read NODELIST.002\n"
            "quillbrn: 4 records written to classic\n"
            "quillbrn: 2 fields cut (baud 2)\n");
  EXPECT_FALSE(fs::exists("classic/HRMDWEXT.DAT"));
}

// A wide database of today's layout, built before the extension file, is
// read by the door as it stands; --from builds it once again, now with the
// file.
TEST(WideBuildTest, FromBuildsAWideDatabaseWithoutTheExtensionFileAgain) {
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/NODELIST.352", weekList(0));
  ASSERT_EQ(quillbrn({"-q", "--wide", "--from", "in", "--install", "db"}).status, kExitBuilt);
  const fs::path build = fs::read_symlink("db/current");
  EXPECT_EQ(quillbrn({"-q", "--wide", "--from", "in", "--install", "db"}).status, kExitBuilt);
  EXPECT_EQ(fs::read_symlink("db/current"), build) << "up to date";
  // As a build of before: no extension file, and no line for it.
  fs::remove("db/current/HRMDWEXT.DAT");
  std::string record = dir.read("db/current/quillbrn.from");
  const size_t line = record.find("file: HRMDWEXT.DAT");
  ASSERT_NE(line, std::string::npos);
  record.erase(line, record.find('\n', line) + 1 - line);
  dir.write("db/current/quillbrn.from", record);
  EXPECT_EQ(quillbrn({"-q", "--wide", "--from", "in", "--install", "db"}, kTestNow + 60).status,
            kExitBuilt);
  EXPECT_NE(fs::read_symlink("db/current"), build);
  EXPECT_TRUE(fs::exists("db/current/HRMDWEXT.DAT"));
}

// The lines of the boards a classic database drops (how many of how
// many) and of the zones it does not show name --wide, and stay under -q
// unless --classic says the classic database is meant.
TEST(WideBuildTest, TheDroppedBoardsAndZonesLinesShowUnderQuietUntilClassicIsChosen) {
  ScratchDirectory dir;
  dir.write("NODELIST.002", kList);
  const std::string dropped =
      "quillbrn: 4 of 7 entries skipped with a net or node above 999 (net 2, node 2): a "
      "classic database holds nets and nodes 0 to 999 only; --wide keeps every one\n";
  const std::string zones =
      "quillbrn: the records are of 2 zones (1, 2), which a classic database does not "
      "show: boards of the same net and node in two zones look alike on the screen; "
      "--wide shows each board's zone\n";
  struct Row {
    std::vector<std::string> args;
    std::string out;
  };
  const Row rows[] = {
      {{"-q", "NODELIST.002"}, dropped + zones},
      {{"-q", "--classic", "NODELIST.002"}, ""},
      {{"--classic", "NODELIST.002"},
       "quillbrn: read NODELIST.002\nquillbrn: 3 records written to HRMD.DAT\n" + dropped + zones +
           "quillbrn: 3 fields cut (phone 3)\n"},
      {{"-q", "--wide", "NODELIST.002"},
       "quillbrn: 1 of 7 entries skipped with a node above 32767: a node list numbers zones, "
       "nets and nodes 0 to 32767 only\n"},
  };
  for (const Row& row : rows) {
    const Outcome run = quillbrn(row.args);
    EXPECT_EQ(run.status, kExitBuilt) << run.err;
    EXPECT_EQ(run.out, row.out) << row.args[0] << " " << row.args[1];
    EXPECT_EQ(run.err, "");
  }
}

// A directory holds one layout: a door that finds both reads the wide
// one, so a classic build must not leave an old wide one beside it.
TEST(WideBuildTest, ABuildOfOneLayoutRemovesTheOthersFiles) {
  ScratchDirectory dir;
  dir.write("NODELIST.002", kList);
  fs::create_directory("db");
  dir.write("db/README.TXT", "the sysop's own file");
  ASSERT_EQ(quillbrn({"-q", "-o", "db", "NODELIST.002"}).status, kExitBuilt);
  EXPECT_EQ(present("db", kClassicFiles), 16);
  // A door in a call there loses its files: the summary says so.
  const Outcome wide = quillbrn({"--wide", "-o", "db", "NODELIST.002"});
  ASSERT_EQ(wide.status, kExitBuilt);
  EXPECT_NE(wide.out.find("\nquillbrn: removed the 16 files of the classic database in db (a door "
                          "in a call there fails its next search: only --install is safe under "
                          "running doors)\n"),
            std::string::npos)
      << wide.out;
  EXPECT_EQ(present("db", kWideFiles), 17);
  EXPECT_EQ(present("db", kClassicFiles), 0);
  ASSERT_EQ(quillbrn({"-q", "--classic", "--no-telnet", "-o", "db", "NODELIST.002"}).status,
            kExitBuilt);
  EXPECT_EQ(present("db", kClassicFiles), 15);
  EXPECT_EQ(present("db", kWideFiles), 0);
  EXPECT_EQ(dir.read("db/README.TXT"), "the sysop's own file");
  // An install is a directory of its own each time: one layout in each.
  ASSERT_EQ(quillbrn({"-q", "--wide", "--install", "root", "NODELIST.002"}).status, kExitBuilt);
  EXPECT_EQ(present("root/current", kWideFiles), 17);
  EXPECT_EQ(present("root/current", kClassicFiles), 0);
}

// A build --from makes is up to date for the choices it was made with
// alone: a choice made, changed for another or dropped builds again, and
// the record says which choice the build has.
TEST(WideBuildTest, FromBuildsAgainWhenTheChoicesChange) {
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/NODELIST.352", weekList(0));
  // Each build is a directory of its own, which db/current leads to.
  const auto buildWith = [](const std::vector<std::string>& choices) {
    std::vector<std::string> args = {"-q", "--from", "in", "--install", "db"};
    args.insert(args.end(), choices.begin(), choices.end());
    EXPECT_EQ(quillbrn(args).status, kExitBuilt);
    return fs::read_symlink("db/current");
  };
  const auto choicesRecorded = [&] {
    const std::string record = dir.read("db/current/quillbrn.from");
    const size_t at = record.rfind("choices:");
    return record.substr(at, record.find('\n', at) + 1 - at);
  };
  fs::path build = buildWith({});
  EXPECT_EQ(choicesRecorded(), "choices: none\n");
  EXPECT_EQ(present("db/current", kClassicFiles), 16);
  EXPECT_EQ(buildWith({}), build) << "the same choices are up to date";
  // Each choice in turn, in place of the one before.
  const struct {
    const char* choice;
    const std::vector<std::string>& files;  // of the layout built
    int filesThere;
  } rows[] = {
      {"--callers-only", kClassicFiles, 16},
      {"--no-telnet", kClassicFiles, 15},
      {"--wide", kWideFiles, 17},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.choice);
    const fs::path next = buildWith({row.choice});
    EXPECT_NE(next, build);
    build = next;
    EXPECT_EQ(choicesRecorded(), std::string("choices: ") + row.choice + "\n");
    EXPECT_EQ(present("db/current", row.files), row.filesThere);
    EXPECT_EQ(buildWith({row.choice}), build) << "the same choice is up to date";
  }
  // Back to the classic layout, which must be said over a wide database.
  const fs::path none = buildWith({"--classic"});
  EXPECT_NE(none, build);
  build = none;
  EXPECT_EQ(choicesRecorded(), "choices: none\n");
  EXPECT_EQ(present("db/current", kClassicFiles), 16);
  EXPECT_EQ(present("db/current", kWideFiles), 0);
  // A database recorded before there were choices (no such line) is built
  // once again: a build made before the telnet file gets its own.
  std::string record = dir.read("db/current/quillbrn.from");
  record.erase(record.rfind("choices:"));
  dir.write("db/current/quillbrn.from", record);
  EXPECT_NE(buildWith({}), build);
}

// A database damaged in place since its build (a block of the data file
// zeroed, one byte of a name changed, the same size either way) is not up
// to date, however its record reads: the record keeps each file's hash.
TEST(WideBuildTest, FromBuildsAgainOverAFileDamagedInPlace) {
  const struct {
    const char* what;
    const char* file;
    std::function<void(std::string& bytes)> damage;
  } rows[] = {
      {"a block of the data file zeroed", "HRMDWIDE.DAT",
       [](std::string& bytes) { std::fill(bytes.begin() + 64, bytes.begin() + 320, '\0'); }},
      {"a byte of a name changed", "HRMDWIDE.DAT",
       [](std::string& bytes) { bytes[kWideLayout.fieldOffsets[6]] ^= 0x20; }},
      {"a byte of a group file changed", "HWCITY.ALF", [](std::string& bytes) { bytes[0] ^= 1; }},
      {"an entry of the telnet file changed", "HRMDWTEL.DAT",
       [](std::string& bytes) { bytes[0] = 'x'; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ScratchDirectory dir;
    fs::create_directories("in");
    dir.write("in/NODELIST.352", weekList(0));
    const std::vector<std::string> args = {"--from", "in", "--wide", "--install", "db"};
    ASSERT_EQ(quillbrn(args).status, kExitBuilt);
    const fs::path build = fs::read_symlink("db/current");
    ASSERT_NE(quillbrn(args).out.find("is up to date"), std::string::npos);
    const std::string path = "db/current/" + std::string(row.file);
    std::string bytes = dir.read(path);
    row.damage(bytes);
    dir.write(path, bytes);
    const Outcome again = quillbrn(args);
    EXPECT_EQ(again.status, kExitBuilt);
    EXPECT_EQ(again.out.find("is up to date"), std::string::npos) << again.out;
    EXPECT_NE(fs::read_symlink("db/current"), build);
  }
}

// Every way into a build takes --wide as it takes the classic layout.
TEST(WideBuildTest, EveryOptionWorksWithWide) {
  const std::string mailOnly = checkedNodeList(
      ";A Mail Nodelist -- Day number 002",
      "Zone,2,Zone_Two,Bonn,Fay_Example,49-999-555-0105,9600,CM\r\n"
      "Host,2401,Big_Net,Bonn,Gus_Example,49-999-555-0106,9600,ITN:big.example.net\r\n"
      ",1,Mailer,Bonn,Hal_Example,49-999-555-0107,9600,MO,ITN:mail.example.net\r\n");
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    int records;  // -1: as many as the built list has
    bool telnetFile;
  };
  const Row rows[] = {
      {"a filter", {{"NODELIST.002", kList}}, {"--net", "2401", "NODELIST.002"}, 2, true},
      {"--callers-only", {{"NODELIST.002", mailOnly}}, {"--callers-only", "NODELIST.002"}, 2, true},
      {"--no-telnet", {{"NODELIST.002", kList}}, {"--no-telnet", "NODELIST.002"}, 6, false},
      {"a ZIP",
       {{"NODELIST.Z02", packZip({{"NODELIST.002", kList, ""}})}},
       {"NODELIST.Z02"},
       6,
       true},
      {"--diff",
       {{"NODELIST.352", weekList(0)}, {"NODEDIFF.359", weekDiff(1)}},
       {"--diff", "NODEDIFF.359", "NODELIST.352"},
       -1,
       true},
      {"a CSV list",
       {{"boards.csv",
         "2501,1,999-555-0100,9600,Peoria IL,Peoria One,Ed Example\n"
         "250,7,999-555-0101,33600,Springfield IL,Two Fifty Seven,Cy Example\n"}},
       {"boards.csv"},
       2,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScratchDirectory dir;
    for (const auto& [name, contents] : row.files) dir.write(name, contents);
    std::vector<std::string> args = {"-q", "--wide", "-o", "db"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    fs::create_directory("db");
    const Outcome run = quillbrn(args);
    ASSERT_EQ(run.status, kExitBuilt) << run.err;
    const uintmax_t bytes = fs::file_size("db/HRMDWIDE.DAT");
    EXPECT_EQ(bytes % kWideLayout.recordLength, 0u);
    if (row.records >= 0) {
      EXPECT_EQ(bytes, static_cast<uintmax_t>(row.records) * 212);
    }
    EXPECT_EQ(present("db", kClassicFiles), 0);
    EXPECT_EQ(present("db", kWideFiles), row.telnetFile ? 17 : 16);
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
