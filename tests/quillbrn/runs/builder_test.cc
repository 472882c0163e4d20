#include "quillbrn/runs/builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "nodedb/node_database.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/runs/builder_options.h"
#include "quillbrn/runs/country_codes.h"
#include "quillbrn/runs/summary.h"
#include "support/failing_files.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::checkedNodeList;
using hrmd::testing::ScratchDirectory;

const char kSmallBody[] =
    "Zone,1,Zone_One,Dallas_TX,Ann_Example,1-999-555-0100,9600,CM\r\n"
    "Host,124,Big_D_Net,Dallas_TX,Bo_Example,1-999-555-0101,9600,\r\n"
    ",1,Lone_Star_Relay_Station_BBS,Dalworthington_Gardens,Cy_Example,1-999-555-0102,2400,\r\n"
    "Point,2,Not_A_Node,Dallas_TX,Di_Example,1-999-555-0103,9600,\r\n"
    ",1000,Too_Far,Dallas_TX,Ed_Example,1-999-555-0104,9600,\r\n"
    "Host,2401,Big_Net,Bonn,Fay_Example,49-999-555-0105,9600,\r\n"
    ",1,In_Big_Net,Bonn,Gus_Example,49-999-555-0106,9600,\r\n";

// The list above under its first line (line 1), ended by Ctrl-Z.
const std::string kSmallList =
    checkedNodeList(";A Small Nodelist for Friday, January 2, 2026 -- Day number 002", kSmallBody);

const char* const kDatabaseFiles[] = {"HRMD.DAT",   "NET.NDX",   "HMNET.ALF",   "NODE.NDX",
                                      "HMNODE.ALF", "PHONE.NDX", "HMPHONE.ALF", "BAUD.NDX",
                                      "HMBAUD.ALF", "CITY.NDX",  "HMCITY.ALF",  "BBS.NDX",
                                      "HMBBS.ALF",  "SYSOP.NDX", "HMSYSOP.ALF", "HRMDTEL.DAT"};

int filesIn(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(QuillbrnTest, HelpIsShortCompleteAndSucceeds) {
  Outcome run = quillbrn({"--help"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out, kHelpText);
  EXPECT_EQ(run.err, "");
  for (const char* option :
       {"-o", "--install", "--zone", "--region", "--net", "--country", "--callers-only",
        "--no-telnet", "--csv", "--diff", "--from", "--keep", "--strict", "-q", "-v", "--help"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(quillbrn({"-h"}).out, kHelpText);
}

TEST(QuillbrnTest, VersionIsOneLineAndBuildsNothing) {
  Outcome run = quillbrn({"--version", "NO-SUCH-LIST"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out, "quillbrn " HRMD_VERSION "\n");
  EXPECT_EQ(run.err, "");
}

TEST(QuillbrnTest, ABadCommandLineGetsOneLineAndStatusTwo) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } rows[] = {
      {{"--bogus"}, "unknown option '--bogus' (quillbrn --help lists the options)"},
      {{"-x", "LIST"}, "unknown option '-x' (quillbrn --help lists the options)"},
      {{"--csv=yes"}, "unknown option '--csv=yes' (quillbrn --help lists the options)"},
      {{"-odb"}, "unknown option '-odb' (quillbrn --help lists the options)"},
      {{"--zone"}, "--zone needs a value"},
      {{"--zone="}, "--zone needs a number from 0 to 32767, not ''"},
      {{"--output="}, "--output needs a value"},
      {{"--quiet=1"}, "unknown option '--quiet=1' (quillbrn --help lists the options)"},
      {{"--zone", "one"}, "--zone needs a number from 0 to 32767, not 'one'"},
      {{"--net=99999"}, "--net needs a number from 0 to 32767, not '99999'"},
      {{"--net=000001"}, "--net needs a number from 0 to 32767, not '000001'"},
      {{"--country", "+1"}, "--country needs a telephone country code such as 1 or 49, not '+1'"},
      {{"-o", "a", "-o", "b"}, "-o is given twice"},
      {{"-o", "a", "--install", "b"}, "-o and --install cannot be used together"},
      {{"-q", "-v"}, "-q and -v cannot be used together"},
      {{"ONE", "TWO"}, "only one node list may be given, not 2"},
      {{"--region", "10", "nodes.csv"},
       "a CSV list has no zones or regions; use --net to choose part of it"},
      {{"--from", "in", "NODELIST.BBS"}, "--from reads the lists in in; give no NODELIST with it"},
      {{"--from", "in", "--diff", "NODEDIFF.009"},
       "--from applies the difference files in in itself; --diff cannot be used with it"},
      {{"--from", "in", "--csv"}, "--from reads node lists, not CSV"},
      {{"--from", "a", "--from=b"}, "--from is given twice"},
      {{"--from", "in", "--keep", "0"}, "--keep needs a number of lists from 1 to 999, not '0'"},
      {{"--from", "in", "--keep=1000"}, "--keep needs a number of lists from 1 to 999, not '1000'"},
      {{"--from", "in", "--keep=0001"}, "--keep needs a number of lists from 1 to 999, not '0001'"},
      {{"--from", "in", "--keep", "two"},
       "--keep needs a number of lists from 1 to 999, not 'two'"},
      {{"--from", "in", "--keep", "1", "--keep", "2"}, "--keep is given twice"},
      {{"--keep", "3", "NODELIST.BBS"}, "--keep counts the lists --from writes; it needs --from"},
  };
  for (const auto& row : rows) {
    Outcome run = quillbrn(row.args);
    EXPECT_EQ(run.status, kExitBadCommandLine) << row.message;
    EXPECT_EQ(run.err, std::string("quillbrn: ") + row.message + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// `n` copies of `phone`.
std::vector<std::string> times(int n, const std::string& phone) {
  return std::vector<std::string>(static_cast<size_t>(n), phone);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Phone numbers cut to their field: the summary names the --country that
// would keep them whole, the codes that keep most first, and none when
// dropping a code would not make them fit, when the code is no country's
// (FidoNet's 000 for an internet address, an area code written first) or
// when it keeps no more than a handful.
TEST(QuillbrnTest, CutPhoneNumbersNameTheCountryThatKeepsThem) {
  const struct {
    std::vector<std::string> phones;
    std::string line;
  } cases[] = {
      {joined(times(7, "44-1234-567890"), times(8, "1-805-555-0100")),
       "15 fields cut (phone 15); --country 1 keeps 8 phone numbers whole by dropping their "
       "country code, --country 44 keeps 7"},
      {joined(times(6, "000-203-0-113-17"), times(6, "206-555-0100-9")),
       "12 fields cut (phone 12)"},
      {times(5, "49-30-5550-1234"), "5 fields cut (phone 5)"},
      {times(6, "49-30-5550-1234"),
       "6 fields cut (phone 6); --country 49 keeps 6 phone numbers whole by dropping their "
       "country code"},
      {{"1-805-555-0100-9999"}, "1 field cut (phone 1)"},
      {{"-Unpublished-extra-"}, "1 field cut (phone 1)"},
  };
  for (const auto& c : cases) {
    FitResult fit;
    for (const std::string& phone : c.phones) {
      NodeEntry entry;
      entry.phone = phone;
      fitEntry(entry, {}, fit, FitNotes::kCountsOnly, kClassicLayout);
    }
    const std::vector<std::string> lines =
        summaryLines("HRMD.DAT", fit, 0, 0, false, kClassicLayout);
    ASSERT_EQ(lines.size(), 2u) << c.line;
    EXPECT_EQ(lines[1], c.line);
  }
}

TEST(CountryCodesTest, AreTheWorldsAsAListWritesThem) {
  for (const char* code : {"1", "7", "44", "49", "380", "998", "42", "38"}) {
    EXPECT_TRUE(isCountryCode(code)) << code;
  }
  for (const char* code : {"", "0", "000", "01", "206", "800", "999", "4", "1234", "x"}) {
    EXPECT_FALSE(isCountryCode(code)) << code;
  }
}

TEST(QuillbrnTest, BuildsTheDefaultListAndSumsUpOneFactALine) {
  ScratchDirectory dir;
  dir.write("NODELIST.BBS", kSmallList);
  Outcome run = quillbrn({});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "quillbrn: read NODELIST.BBS, the list of Friday, January 2, 2026\n"
            "quillbrn: 3 records written to HRMD.DAT\n"
            "quillbrn: 3 of 6 entries skipped with a net or node above 999 (net 2, node 1): a "
            "classic database holds nets and nodes 0 to 999 only; --wide keeps every one\n"
            "quillbrn: 1 bad line skipped\n"
            "quillbrn: 5 fields cut (phone 3, city 1, BBS name 1)\n");
  EXPECT_EQ(run.err, "quillbrn: NODELIST.BBS:5: unknown keyword 'Point'\n");
  for (const char* name : kDatabaseFiles) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_EQ(filesIn(dir.path()), 17);  // no temporary file left behind
  EXPECT_EQ(dir.read("HMNET.ALF"), "0011\r\n1242\r\n");
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  ASSERT_EQ(db.recordCount(), 3);
  EXPECT_EQ(db.readNodeRecord(3).field[6], "Lone Star Relay Stat");
  EXPECT_EQ(db.readNodeRecord(3).field[5], "Dalworthingto");
}

TEST(QuillbrnTest, VerboseListsEachSkipAndCutWithItsLine) {
  ScratchDirectory dir;
  dir.write("LIST.TXT", kSmallList);
  Outcome run = quillbrn({"-v", "--country", "1", "LIST.TXT"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out,
            "LIST.TXT:4: city 'Dalworthington Gardens' cut to 'Dalworthingto'\n"
            "LIST.TXT:4: BBS name 'Lone Star Relay Station BBS' cut to 'Lone Star Relay "
            "Stat'\n"
            "LIST.TXT:6: node 1000 is above 999, entry skipped\n"
            "LIST.TXT:7: net 2401 is above 999, entry skipped\n"
            "LIST.TXT:8: net 2401 is above 999, entry skipped\n"
            "quillbrn: read LIST.TXT, the list of Friday, January 2, 2026\n"
            "quillbrn: 3 records written to HRMD.DAT\n"
            "quillbrn: 3 of 6 entries skipped with a net or node above 999 (net 2, node 1): a "
            "classic database holds nets and nodes 0 to 999 only; --wide keeps every one\n"
            "quillbrn: 1 bad line skipped\n"
            "quillbrn: 2 fields cut (city 1, BBS name 1)\n");
}

// A Host line the reader rejects: its boards are neither filed under net
// 124 nor lost without a word.
TEST(QuillbrnTest, TheBoardsOfARejectedNetLineAreSkippedAndCountedUnderTheirOwnReason) {
  ScratchDirectory dir;
  dir.write("LIST",
            checkedNodeList(";A Rejected Net",
                            "Host,124,Big_D_Net,Dallas_TX,Bo_Example,999-555-0101,9600,\r\n"
                            ",1,Lone_Star,Dallas_TX,Cy_Example,999-555-0102,2400,\r\n"
                            "Host,7a,Bad_Net,Conway_AR,Di_Example,999-555-0103,9600,\r\n"
                            ",1,Anvil,Conway_AR,Ed_Example,999-555-0104,9600,\r\n"
                            "Hub,2,Mill,Conway_AR,Fay_Example,999-555-0105,9600,\r\n"
                            "Host,125,Next_Net,Plano_TX,Gus_Example,999-555-0106,9600,\r\n"));
  Outcome run = quillbrn({"-v", "LIST"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.err,
            "quillbrn: LIST:4: the number field '7a' is not a number; the boards under it are "
            "skipped up to the next good Host, Region or Zone line\n");
  EXPECT_EQ(run.out,
            "LIST:5: under the rejected Host line 4, entry skipped\n"
            "LIST:6: under the rejected Host line 4, entry skipped\n"
            "quillbrn: read LIST\n"
            "quillbrn: 3 records written to HRMD.DAT\n"
            "quillbrn: 1 bad line skipped\n"
            "quillbrn: 2 entries skipped under a rejected net line\n");
  EXPECT_EQ(dir.read("HMNET.ALF"), "1241\r\n1253\r\n");  // net 124 holds its own two
}

// Numbers of thousands of digits: a baud keeps its first three digits, and
// a net or node says how long it was rather than a cut value.
TEST(QuillbrnTest, NumbersTooLongToReadKeepTheirLeadingDigits) {
  ScratchDirectory dir;
  const std::string nines(100000, '9');
  dir.write("LIST", checkedNodeList(";A Long Numbers",
                                    "Host,124,Big_D_Net,Dallas_TX,Bo_Example,999-555-0101," +
                                        nines + ",\r\n,1" + std::string(1000, '0') +
                                        ",Long_Node,Dallas_TX,Cy_Example,999-555-0102,9600,\r\n"
                                        "Host,0000" +
                                        std::string(40, '7') +
                                        ",Long_Net,Dallas_TX,Di_Example,999-555-0103,9600,\r\n"));
  Outcome run = quillbrn({"-v", "LIST"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "LIST:2: baud 999999999... (100000 digits) cut to '999', which the record screen "
            "shows as 99900\n"
            "LIST:3: node 1000000000... (1001 digits) is above 999, entry skipped\n"
            "LIST:4: net 777777777... (40 digits) is above 999, entry skipped\n"
            "quillbrn: read LIST\n"
            "quillbrn: 1 record written to HRMD.DAT\n"
            "quillbrn: 2 of 3 entries skipped with a net or node above 999 (net 1, node 1): a "
            "classic database holds nets and nodes 0 to 999 only; --wide keeps every one\n"
            "quillbrn: 1 field cut (baud 1)\n");
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.readNodeRecord(1).field[4], "999");
}

TEST(QuillbrnTest, QuietPrintsNothingAndOutputGoesWhereAsked) {
  ScratchDirectory dir;
  dir.write("LIST", kSmallList);
  fs::create_directory("db");
  // --classic: the sysop knows the classic database leaves boards out.
  Outcome run = quillbrn({"-q", "--classic", "-o", "db", "LIST"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists("HRMD.DAT"));
  for (const char* name : kDatabaseFiles) EXPECT_TRUE(fs::exists(fs::path("db") / name)) << name;
  EXPECT_EQ(filesIn("db"), 16);
}

TEST(QuillbrnTest, FiltersChooseTheEntriesAndTheSummarySaysHowManyWereLeftOut) {
  ScratchDirectory dir;
  dir.write("NODELIST.BBS", kSmallList);
  Outcome run = quillbrn({"--net", "124", "--country", "1"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out,
            "quillbrn: read NODELIST.BBS, the list of Friday, January 2, 2026\n"
            "quillbrn: 2 records written to HRMD.DAT\n"
            "quillbrn: 1 of 3 entries skipped with a node above 999: a classic database holds "
            "nets and nodes 0 to 999 only; --wide keeps every one\n"
            "quillbrn: 1 bad line skipped\n"
            "quillbrn: 3 entries outside the filters\n"
            "quillbrn: 2 fields cut (city 1, BBS name 1)\n");
  run = quillbrn({"--zone", "2"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err,
            "quillbrn: NODELIST.BBS:5: unknown keyword 'Point'\n"
            "quillbrn: no entries to write from NODELIST.BBS with these filters; nothing "
            "written (the list's zones: 1 (6))\n");
}

// Filters that keep nothing name what the list has to choose from; a
// classic build of boards it cannot hold says that is why.
TEST(QuillbrnTest, NoEntriesToWriteNamesWhatTheListHas) {
  ScratchDirectory dir;
  dir.write("TWO", checkedNodeList(";A Two Zones",
                                   "Zone,1,Z,City,Ann_Example,999-555-0100,9600,\r\n"
                                   "Host,124,H,City,Bo_Example,999-555-0101,9600,\r\n"
                                   ",1,N,City,Cy_Example,999-555-0102,9600,\r\n"
                                   "Zone,2,Z,City,Di_Example,999-555-0103,9600,\r\n"
                                   "Host,250,H,City,Ed_Example,999-555-0104,9600,\r\n"));
  dir.write("FAR",
            checkedNodeList(";A Far Net", "Host,2401,H,City,Fy_Example,999-555-0105,9600,\r\n"));
  dir.write("nodes.csv", "124,1,999-555-0106,9600,City,Board,Gus Example\r\n");
  const struct {
    std::vector<std::string> args;
    const char* why;
  } rows[] = {
      {{"--zone", "3", "TWO"},
       "TWO with these filters; nothing written (the list's zones: 1 (3), 2 (2))"},
      {{"--net", "5020", "TWO"},
       "TWO with these filters; nothing written (the list's zones: 1 (3), 2 (2); its nets: 1 (1), "
       "2 (1), 124 (2), 250 (1))"},
      {{"FAR"},
       "FAR; nothing written (1 of 1 entry skipped with a net above 999: a classic database holds "
       "nets and nodes 0 to 999 only; --wide keeps every one)"},
      {{"--net", "5", "nodes.csv"},
       "nodes.csv with these filters; nothing written (the list's nets: 124 (1))"},
  };
  for (const auto& row : rows) {
    const Outcome run = quillbrn(row.args);
    EXPECT_EQ(run.status, kExitBuildFailed);
    EXPECT_EQ(run.err, std::string("quillbrn: no entries to write from ") + row.why + "\n");
  }
}

TEST(QuillbrnTest, StrictStopsAtABadLineAndLeavesTheOldDatabase) {
  ScratchDirectory dir;
  dir.write("NODELIST.BBS", kSmallList);
  dir.write("HRMD.DAT", "old");
  Outcome run = quillbrn({"--strict", "-q"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err,
            "quillbrn: NODELIST.BBS:5: unknown keyword 'Point'\n"
            "quillbrn: 1 bad line in NODELIST.BBS; nothing written (--strict)\n");
  EXPECT_EQ(dir.read("HRMD.DAT"), "old");
  EXPECT_EQ(filesIn(dir.path()), 2);
}

TEST(QuillbrnTest, FailuresToReadOrWriteAreReported) {
  ScratchDirectory dir;
  Outcome run = quillbrn({});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err, "quillbrn: cannot read NODELIST.BBS: No such file or directory\n");
  fs::create_directory("lists");
  run = quillbrn({"lists"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err, "quillbrn: cannot read lists: Is a directory\n");
  // A device is refused before a byte of it is read.
  run = quillbrn({"/dev/zero"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err,
            "quillbrn: cannot read /dev/zero: it is a character device, not a regular "
            "file\n");
  dir.write("NODELIST.BBS", kSmallList);
  run = quillbrn({"-q", "-o", "missing"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err,
            "quillbrn: cannot write into missing: there is no such directory; make it first "
            "(mkdir -p missing) and run quillbrn again\n");
  EXPECT_FALSE(fs::exists("missing"));
  dir.write("file", "");
  run = quillbrn({"-q", "-o", "file"});
  EXPECT_EQ(run.err, "quillbrn: cannot write into file: Not a directory\n");
}

// A list of `perZone` nodes in each of zones 1 and 2.
std::string bigList(int perZone) {
  std::string list;
  for (int zone = 1; zone <= 2; ++zone) {
    list.append("Zone,").append(std::to_string(zone));
    list.append(",Z,City,Ann_Example,1-999-555-0100,9600,\r\n");
    int net = zone * 100;
    for (int i = 1; i < perZone; ++i) {
      if (i % 900 == 1) {
        list.append("Host,").append(std::to_string(++net));
        list.append(",H,City,Bo_Example,1-999-555-0101,9600,\r\n");
        ++i;
      }
      list.append(",").append(std::to_string(i % 900 + 1));
      list.append(",N,City,Cy_Example,1-999-555-0102,9600,\r\n");
    }
  }
  return list;
}

TEST(QuillbrnTest, MoreRecordsThanADatabaseHoldsNamesTheCountAndTheFilters) {
  ScratchDirectory dir;
  dir.write("NODELIST.BBS", checkedNodeList(";A Big List", bigList(5500)));
  Outcome run = quillbrn({"-q"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err,
            "quillbrn: 11000 entries to write, more than the 9999 a database can hold; choose "
            "part of the list with --zone (zones: 1 (5500), 2 (5500)), or build a wide database "
            "(--wide), which holds 999,999\n");
  EXPECT_FALSE(fs::exists("HRMD.DAT"));
  run = quillbrn({"-q", "--zone", "2"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.recordCount(), 5500);
}

// A list of exactly `boards[z - 1]` boards in zone z: the zone's own line,
// then nets of a host and up to 499 nodes each.
std::string listOfBoards(const std::vector<int>& boards) {
  std::string list;
  for (size_t z = 0; z < boards.size(); ++z) {
    const int zone = static_cast<int>(z) + 1;
    list += "Zone," + std::to_string(zone) + ",Z,City,Ann_Example,1-999-555-0100,9600,\r\n";
    int net = zone * 100;
    int node = 500;
    for (int i = 1; i < boards[z]; ++i) {
      if (node == 500) {
        list += "Host," + std::to_string(++net) + ",H,City,Bo_Example,1-999-555-0101,9600,\r\n";
        node = 1;
        continue;
      }
      list += "," + std::to_string(node++) + ",N,City,Cy_Example,1-999-555-0102,9600,\r\n";
    }
  }
  return list;
}

// A classic database holds 9,999 records: a list of as many boards is
// built whole, one more is refused with its counts.
TEST(QuillbrnTest, AClassicDatabaseHoldsExactly9999Boards) {
  const struct {
    std::vector<int> boards;
    int status;
    std::string err;
  } rows[] = {
      {{5000, 4999}, kExitBuilt, ""},
      {{5000, 5000},
       kExitBuildFailed,
       "quillbrn: 10000 entries to write, more than the 9999 a database can hold; choose part of "
       "the list with --zone (zones: 1 (5000), 2 (5000)), or build a wide database (--wide), "
       "which holds 999,999\n"},
  };
  for (const auto& row : rows) {
    ScratchDirectory dir;
    dir.write("NODELIST.BBS", checkedNodeList(";A Full List", listOfBoards(row.boards)));
    const Outcome run = quillbrn({"-q"});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(fs::exists("HRMD.DAT"), row.status == kExitBuilt);
    if (row.status != kExitBuilt) continue;
    hrmd::testing::TestDatabase db;
    db.openNodeDatabase(kClassicLayout);
    EXPECT_EQ(db.recordCount(), 9999);
  }
}

// A list larger than the 32 MB that was once the most read: a wide build
// takes it whole, and so every list of as many boards as it holds.
TEST(QuillbrnTest, AWideBuildTakesAListOfHundredsOfThousandsOfBoards) {
  constexpr int kBoards = 400000;
  ScratchDirectory dir;
  std::string list = "net,node,phone,baud,city,bbs,sysop,last name\r\n";
  for (int b = 0; b < kBoards; ++b) {
    list += std::to_string(1 + b / 500) + "," + std::to_string(b % 500) +
            ",1-999-555-0100,33600,Springfield Township,The Long Named Bulletin Board " +
            std::to_string(b) + ",Ann Example,Example\r\n";
  }
  ASSERT_GT(list.size(), size_t{32} << 20);
  dir.write("boards.csv", list);
  list.clear();
  const Outcome run = quillbrn({"-q", "--wide", "--csv", "boards.csv"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kWideLayout);
  EXPECT_EQ(db.recordCount(), kBoards);
  EXPECT_EQ(db.readNodeRecord(kBoards).field[6].substr(0, 36),
            "The Long Named Bulletin Board 399999");
}

TEST(QuillbrnTest, ReadsOurCsvFormat) {
  ScratchDirectory dir;
  dir.write("boards.csv",
            "net,node,phone,baud,city,bbs,sysop,last name\r\n"
            "124,7,999-555-0107,14400,\"Dallas, TX\",The Anvil,Ann van Example,van Example\r\n"
            "9,1,999-555-0108,300,Conway,Quiet Mill,Bo Example\r\n");
  Outcome run = quillbrn({"boards.csv"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(dir.read("HRMD.DAT"),
            "124007999-555-0107 144Dallas, TX   The Anvil           Ann van Example     "
            "van Example         "
            "009001999-555-0108   3Conway       Quiet Mill          Bo Example          "
            "Example             ");
  EXPECT_EQ(quillbrn({"-q", "--net", "9", "boards.csv"}).status, kExitBuilt);
  EXPECT_EQ(dir.read("HMNET.ALF"), "0091\r\n");
}

}  // namespace
}  // namespace hrmd::quillbrn

namespace hrmd::quillbrn {
namespace {

const char kTwoBoards[] =
    "Host,9,Net_Nine,Conway_AR,Ann_Example,999-555-0100,9600,\r\n"
    ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n";

TEST(QuillbrnChecksumTest, AMismatchIsAWarningOrWithStrictAnError) {
  ScratchDirectory dir;
  std::string good = checkedNodeList(";A Two Boards -- Day number 002", kTwoBoards);
  std::string edited = good;
  edited.replace(edited.find("Anvil"), 5, "Anvyl");
  dir.write("GOOD", good);
  dir.write("EDITED", edited);
  dir.write("UNCHECKED", std::string(";A Two Boards\r\n") + kTwoBoards);
  std::string stated = good.substr(good.find("\r\n") - 5, 5);
  std::string editedBody = kTwoBoards;
  editedBody.replace(editedBody.find("Anvil"), 5, "Anvyl");
  std::string actual = checksumText(crc16(editedBody));
  const std::string summary =
      "quillbrn: read EDITED\n"
      "quillbrn: 2 records written to HRMD.DAT\n";

  Outcome run = quillbrn({"GOOD"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err, "");
  run = quillbrn({"EDITED"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out, summary);
  EXPECT_EQ(run.err, "quillbrn: warning: checksum mismatch: the first line of EDITED states " +
                         stated + " but the list's checksum is " + actual +
                         "; the list may have been edited or damaged\n");
  run = quillbrn({"UNCHECKED"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err,
            "quillbrn: warning: UNCHECKED: the first line states no checksum, so the list is "
            "not checked\n");

  fs::remove("HRMD.DAT");
  run = quillbrn({"--strict", "EDITED"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quillbrn: checksum mismatch: the first line of EDITED states " + stated +
                         " but the list's checksum is " + actual +
                         "; nothing written (--strict)\n");
  EXPECT_FALSE(fs::exists("HRMD.DAT"));
}

TEST(QuillbrnChecksumTest, ControlCharactersAreShownAsQuestionMarksAndCounted) {
  ScratchDirectory dir;
  dir.write("LIST", checkedNodeList(";A List",
                                    "Host,9,Evil\x1b[2J,Conway,Ann\x07,999-555-0100,"
                                    "9600,\r\n,1,K\x94ln_Board,K\x94ln,Bo,999,300,\r\n"));
  Outcome run = quillbrn({"LIST"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out,
            "quillbrn: read LIST\n"
            "quillbrn: 2 records written to HRMD.DAT\n"
            "quillbrn: 3 fields with control characters shown as '?' (BBS name 1, sysop 1, last "
            "name 1)\n");
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.readNodeRecord(1).field[6], "Evil?[2J            ");
  EXPECT_EQ(db.readNodeRecord(1).field[7], "Ann?                ");
  EXPECT_EQ(db.readNodeRecord(2).field[5], "K\x94ln         ");
}

class QuillbrnDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("lists");
    dir_.write("lists/NODELIST.002", oldList_);
    dir_.write("HRMD.DAT", "old database");
  }
  // The first line of the old list, a copy of line 3 and node 2 added.
  std::string diff(const std::string& newFirstLine) const {
    return oldList_.substr(0, oldList_.find("\r\n")) + "\r\nD1\r\nA1\r\n" + newFirstLine +
           "\r\nC2\r\nA1\r\n,2,Mill,Conway_AR,Cy_Example,999-555-0102,2400,\r\n\x1a";
  }
  void expectUntouched() {
    EXPECT_EQ(dir_.read("lists/NODELIST.002"), oldList_);
    EXPECT_EQ(dir_.read("HRMD.DAT"), "old database");
    EXPECT_FALSE(fs::exists("lists/NODELIST.009"));
  }

  ScratchDirectory dir_;
  const std::string oldList_ = checkedNodeList(";A Our List -- Day number 002", kTwoBoards);
  const std::string newList_ = checkedNodeList(
      ";A Our List -- Day number 009",
      std::string(kTwoBoards) + ",2,Mill,Conway_AR,Cy_Example,999-555-0102,2400,\r\n");
};

TEST_F(QuillbrnDiffTest, WritesTheNewListBesideTheOldOneAndBuildsIt) {
  std::string newFirst = newList_.substr(0, newList_.find("\r\n"));
  dir_.write("NODEDIFF.009", diff(newFirst));
  Outcome run = quillbrn({"--diff", "NODEDIFF.009", "lists/NODELIST.002"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "quillbrn: lists/NODELIST.009 written from lists/NODELIST.002 and "
            "NODEDIFF.009 (checksum " +
                newFirst.substr(newFirst.size() - 5) +
                " correct)\n"
                "quillbrn: 3 records written to HRMD.DAT\n");
  EXPECT_EQ(dir_.read("lists/NODELIST.009"), newList_);
  EXPECT_EQ(dir_.read("lists/NODELIST.002"), oldList_);
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.recordCount(), 3);
}

TEST_F(QuillbrnDiffTest, AFailedCheckLeavesTheOldListAndDatabase) {
  std::string newFirst = newList_.substr(0, newList_.find("\r\n"));
  std::string wrongSum = newFirst.substr(0, newFirst.size() - 5) + "00001";
  const struct {
    const char* name;
    std::string diff;
    std::string message;
  } rows[] = {
      {"wrong base", ";A Another List -- Day number 002 : 11111\r\nC3\r\n",
       "first line check failed: NODEDIFF.009 is for ';A Another List -- Day number 002 : "
       "11111' but lists/NODELIST.002 begins '" +
           oldList_.substr(0, oldList_.find("\r\n")) + "'"},
      {"wrong checksum", diff(wrongSum),
       "checksum check failed: the new list's first line states 00001 but its checksum is " +
           newFirst.substr(newFirst.size() - 5)},
      {"past the end", oldList_.substr(0, oldList_.find("\r\n")) + "\r\nC9\r\n",
       "NODEDIFF.009 line 2: C9 runs past the end of lists/NODELIST.002 (3 lines left of 3)"},
  };
  for (const auto& row : rows) {
    dir_.write("NODEDIFF.009", row.diff);
    Outcome run = quillbrn({"--diff", "NODEDIFF.009", "lists/NODELIST.002"});
    EXPECT_EQ(run.status, kExitBuildFailed) << row.name;
    EXPECT_EQ(run.out, "") << row.name;
    EXPECT_EQ(run.err, "quillbrn: " + row.message +
                           "; lists/NODELIST.002 and the database are left as they were\n")
        << row.name;
    expectUntouched();
  }
}

// The new list is in place before the build says a word or writes a file:
// its line comes first even where the build's own report of a bad line
// goes to the same place, and a list that cannot be put in place stops the
// build before the database is touched.
TEST_F(QuillbrnDiffTest, TheNewListIsInPlaceBeforeTheBuildSaysOrWritesAnything) {
  const std::string newList =
      checkedNodeList(";A Our List -- Day number 009",
                      std::string(kTwoBoards) +
                          ",2,Mill,Conway_AR,Cy_Example,999-555-0102,2400,\r\nnot a line\r\n");
  const std::string newFirst = newList.substr(0, newList.find("\r\n"));
  dir_.write("NODEDIFF.009", oldList_.substr(0, oldList_.find("\r\n")) + "\r\nD1\r\nA1\r\n" +
                                 newFirst + "\r\nC2\r\nA2\r\n" +
                                 ",2,Mill,Conway_AR,Cy_Example,999-555-0102,2400,\r\n" +
                                 "not a line\r\n\x1a");

  fs::create_directories("lists/NODELIST.009/in-use");
  Outcome run = quillbrn({"--diff", "NODEDIFF.009", "lists/NODELIST.002"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quillbrn: cannot rename into lists/NODELIST.009: Is a directory\n");
  EXPECT_EQ(dir_.read("HRMD.DAT"), "old database");
  EXPECT_FALSE(fs::exists("HMNET.ALF"));
  for (const fs::directory_entry& entry : fs::directory_iterator("lists")) {
    EXPECT_EQ(entry.path().filename().string().find(".quillbrn-"), std::string::npos)
        << entry.path();
  }

  fs::remove_all("lists/NODELIST.009");
  std::ostringstream both;
  ASSERT_EQ(runQuillbrn({"--diff", "NODEDIFF.009", "lists/NODELIST.002"}, both, both, kTestNow),
            kExitBuilt);
  EXPECT_EQ(both.str(),
            "quillbrn: lists/NODELIST.009 written from lists/NODELIST.002 and NODEDIFF.009 "
            "(checksum " +
                newFirst.substr(newFirst.size() - 5) +
                " correct)\n"
                "quillbrn: lists/NODELIST.009:5: not a node-list line (1 fields where 7 or more "
                "are needed)\n"
                "quillbrn: 3 records written to HRMD.DAT\n"
                "quillbrn: 1 bad line skipped\n");
  EXPECT_EQ(dir_.read("lists/NODELIST.009"), newList);
}

TEST_F(QuillbrnDiffTest, KeepsAGoodNewListWhenTheBuildFails) {
  std::string newFirst = newList_.substr(0, newList_.find("\r\n"));
  dir_.write("NODEDIFF.009", diff(newFirst));
  Outcome run = quillbrn({"-q", "--net", "7", "--diff", "NODEDIFF.009", "lists/NODELIST.002"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err,
            "quillbrn: lists/NODELIST.009 is written, but the database was not built: no entries "
            "to write from lists/NODELIST.009 with these filters; nothing written (the list's "
            "nets: 9 (3))\n");
  EXPECT_EQ(dir_.read("lists/NODELIST.009"), newList_);
  EXPECT_EQ(dir_.read("HRMD.DAT"), "old database");
}

}  // namespace
}  // namespace hrmd::quillbrn
