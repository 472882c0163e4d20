// The builder's telnet file, --no-telnet and --callers-only, run as the sysop
// runs them, for a classic and a wide build alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nodedb/layout.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/report/build_error.h"
#include "support/scratch_directory.h"
#include "support/telnet_entry.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::checkedNodeList;
using hrmd::testing::kBlankTelnetEntry;
using hrmd::testing::ScratchDirectory;
using hrmd::testing::telnetEntry;

// Five boards of a present-day net: telnet on a port of its own, telnet at
// the INA address, a mail-only board, a bad host and an INA alone.
const char kBody[] =
    "Host,100,Anvil_Net,Conway_AR,Ann_Example,Unpublished,9600,CM,ITN:2323,INA:anvil.example."
    "net\r\n"
    ",1,Quiet_Mill,Conway_AR,Bo_Example,Unpublished,9600,CM,ITN,INA:mill.example.net,IBN\r\n"
    ",2,Mailer,Conway_AR,Cy_Example,Unpublished,9600,CM,MO,IBN,ITN:60177,INA:mail.example.net\r\n"
    ",3,Broken,Conway_AR,Di_Example,Unpublished,9600,CM,ITN:broken_host\r\n"
    ",4,Binkp_Only,Conway_AR,Ed_Example,Unpublished,9600,CM,INA:binkp.example.net,IBN\r\n";

const std::string kList = checkedNodeList(";A Anvil Nodelist -- Day number 002", kBody);

// The two layouts a build writes, each test of the telnet file and of
// --callers-only run over both: the same boards, the same lines, each in
// its own files.
struct LayoutRow {
  // Goes into SCOPED_TRACE, so a failure inside a loop over both layouts says which one it came
  // from.
  const char* name;
  std::vector<std::string> option;  // what asks for the layout
  std::string dataFile, telnetFile;
  const Layout& layout;
  std::string otherDataFile;  // the other layout's, never written beside it
};
// The classic row passes no option, so it also tests that a plain command line builds the classic
// layout. Each row's otherDataFile has to match the other row's dataFile, or the checks that it is
// absent would pass for a file no build writes.
const LayoutRow kLayoutRows[] = {
    {"classic", {}, "HRMD.DAT", "HRMDTEL.DAT", kClassicLayout, "HRMDWIDE.DAT"},
    {"wide", {"--wide"}, "HRMDWIDE.DAT", "HRMDWTEL.DAT", kWideLayout, "HRMD.DAT"},
};

// quillbrn's arguments: the layout's option, then `args`.
std::vector<std::string> argsFor(const LayoutRow& layout, const std::vector<std::string>& args) {
  // A copy, since the rows are const and shared by the tests. For wide with {"-v"} the result is
  // {"--wide", "-v"}, for classic just {"-v"}.
  std::vector<std::string> all = layout.option;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// ITN:2323 gives only a port, so the host comes from INA; a bare ITN takes the INA host and port
// 23. INA without ITN gives no telnet address, and neither does a host that is refused, which
// leaves 3 of the 5 records with one.
TEST(TelnetBuildTest, WritesTheTelnetFileBesideTheDataFileAndCountsItsAddresses) {
  for (const LayoutRow& layout : kLayoutRows) {
    SCOPED_TRACE(layout.name);
    // Made anew for each layout, so the files of the classic pass cannot be found by the wide one.
    ScratchDirectory dir;
    dir.write("NODELIST.BBS", kList);
    const Outcome run = quillbrn(argsFor(layout, {"-v"}));
    EXPECT_EQ(run.status, kExitBuilt) << run.err;
    EXPECT_EQ(run.out,
              "NODELIST.BBS:5: ITN host 'broken_host' is not a host name or an IP address; no "
              "telnet address\n"
              "quillbrn: read NODELIST.BBS\n"
              "quillbrn: 5 records written to " +
                  layout.dataFile +
                  "\n"
                  "quillbrn: 3 records with a telnet address\n");
    // The file has one entry for each record, in record order. Broken and Binkp_Only still take up
    // a blank entry, so an entry's position always tells which record it belongs to.
    EXPECT_EQ(dir.read(layout.telnetFile),
              telnetEntry("anvil.example.net", 2323) + telnetEntry("mill.example.net", 23) +
                  telnetEntry("mail.example.net", 60177) + kBlankTelnetEntry + kBlankTelnetEntry);
    EXPECT_FALSE(fs::exists(layout.otherDataFile));
  }
}

// Flags no caller could use are a note under -v and a board without an
// address, never a failed build.
TEST(TelnetBuildTest, AnAddressNoCallerCanUseIsANoteAndTheBuildGoesOn) {
  // 56 + 4 = 60 characters, which would fit in 63 without a port. With ":65535" the address is 66
  // characters, so it is the port that takes it over the limit.
  const std::string host60 = std::string(56, 'h') + ".net";
  // Each of the first five boards fails in its own way: a port too big even for 32 bits, a
  // loopback address in brackets, the unspecified address "::" after the flag's own colon, an
  // address too long to show, and text after the closing bracket. The last board has the highest
  // port allowed, 65535, and must be kept.
  const std::string body =
      "Host,100,Anvil_Net,Conway_AR,Ann_Example,Unpublished,9600,CM,ITN:anvil.example.net:"
      "99999999999\r\n"
      ",1,Loop,Conway_AR,Bo_Example,Unpublished,9600,CM,ITN:[::1]\r\n"
      ",2,Nowhere,Conway_AR,Cy_Example,Unpublished,9600,CM,ITN:::\r\n"
      ",3,Long,Conway_AR,Di_Example,Unpublished,9600,CM,ITN:" +
      host60 +
      ":65535\r\n"
      ",4,Tail,Conway_AR,Ed_Example,Unpublished,9600,CM,ITN:[2001:db8::1]x\r\n"
      ",5,Fine,Conway_AR,Fy_Example,Unpublished,9600,CM,ITN:fine.example.net:65535\r\n";
  for (const LayoutRow& layout : kLayoutRows) {
    SCOPED_TRACE(layout.name);
    ScratchDirectory dir;
    dir.write("NODELIST.BBS", checkedNodeList(";A Anvil Nodelist -- Day number 002", body));
    const Outcome run = quillbrn(argsFor(layout, {"-v"}));
    EXPECT_EQ(run.status, kExitBuilt) << run.err;
    // The notes belong to the ordinary output, so the error stream stays empty even with five
    // addresses refused.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "NODELIST.BBS:2: ITN port '99999999999' is not a port number (1 to 65535); no "
              "telnet address\n"
              "NODELIST.BBS:3: ITN host '::1' is a loopback or unspecified address, which no "
              "caller can reach; no telnet address\n"
              "NODELIST.BBS:4: ITN host '::' is a loopback or unspecified address, which no "
              "caller can reach; no telnet address\n"
              "NODELIST.BBS:5: telnet address '" +
                  host60 +
                  ":65535' is longer than the 63 characters a record screen shows; no telnet "
                  "address\n"
                  "NODELIST.BBS:6: ITN '[2001:db8::1]x' is not host:port; no telnet address\n"
                  "quillbrn: read NODELIST.BBS\n"
                  "quillbrn: 6 records written to " +
                  layout.dataFile +
                  "\n"
                  "quillbrn: 1 record with a telnet address\n");
    EXPECT_EQ(dir.read(layout.telnetFile),
              kBlankTelnetEntry + kBlankTelnetEntry + kBlankTelnetEntry + kBlankTelnetEntry +
                  kBlankTelnetEntry + telnetEntry("fine.example.net", 65535));
  }
}

TEST(TelnetBuildTest, NoTelnetLeavesTheFileOutAndTakesAnOldOneAway) {
  for (const LayoutRow& layout : kLayoutRows) {
    SCOPED_TRACE(layout.name);
    ScratchDirectory dir;
    dir.write("NODELIST.BBS", kList);
    fs::create_directory("db");
    ASSERT_EQ(quillbrn(argsFor(layout, {"-q", "-o", "db"})).status, kExitBuilt);
    // Without this check the later one, that the telnet file is gone, would also pass if the first
    // build had never written it.
    ASSERT_TRUE(fs::exists("db/" + layout.telnetFile));
    // An old telnet file beside the new data file would give its boards the
    // addresses of the earlier build.
    const Outcome run = quillbrn(argsFor(layout, {"-v", "--no-telnet", "-o", "db"}));
    EXPECT_EQ(run.status, kExitBuilt) << run.err;
    // With -o the summary names the directory instead of the data file, and with --no-telnet it
    // has no line counting addresses.
    EXPECT_EQ(run.out, "quillbrn: read NODELIST.BBS\nquillbrn: 5 records written to db\n");
    EXPECT_FALSE(fs::exists("db/" + layout.telnetFile));
    EXPECT_TRUE(fs::exists("db/" + layout.dataFile));
    // With --install every build has a directory of its own.
    ASSERT_EQ(quillbrn(argsFor(layout, {"-q", "--no-telnet", "--install", "root"})).status,
              kExitBuilt);
    EXPECT_TRUE(fs::exists("root/current/" + layout.dataFile));
    EXPECT_FALSE(fs::exists("root/current/" + layout.telnetFile));
    EXPECT_FALSE(fs::exists("root/current/" + layout.otherDataFile));
  }
}

TEST(TelnetBuildTest, CallersOnlyLeavesOutTheBoardsFlaggedMoAndTheSummaryCountsThem) {
  for (const LayoutRow& layout : kLayoutRows) {
    SCOPED_TRACE(layout.name);
    // Cast so that the product with 4u compares with the unsigned size() without mixing signs.
    const size_t recordLength = static_cast<size_t>(layout.layout.recordLength);
    ScratchDirectory dir;
    dir.write("NODELIST.BBS", kList);
    Outcome run = quillbrn(argsFor(layout, {"--callers-only"}));
    EXPECT_EQ(run.status, kExitBuilt) << run.err;
    EXPECT_EQ(run.out, "quillbrn: read NODELIST.BBS\nquillbrn: 4 records written to " +
                           layout.dataFile +
                           "\n"
                           "quillbrn: 1 entry flagged MO left out (--callers-only)\n"
                           "quillbrn: 2 records with a telnet address\n");
    // Mailer is dropped before the records are numbered, so it leaves no blank entry behind:
    // Broken moves up from fourth to third, and the telnet count falls from 3 to 2.
    EXPECT_EQ(dir.read(layout.telnetFile), telnetEntry("anvil.example.net", 2323) +
                                               telnetEntry("mill.example.net", 23) +
                                               kBlankTelnetEntry + kBlankTelnetEntry);
    EXPECT_EQ(dir.read(layout.dataFile).size(), 4u * recordLength);

    // A list whose only entry is flagged MO, so the filter leaves nothing to write.
    dir.write("MAILERS",
              checkedNodeList(";A Mailers -- Day number 002",
                              "Host,9,Hub,Conway_AR,Ann_Example,Unpublished,9600,MO\r\n"));
    run = quillbrn(argsFor(layout, {"--callers-only", "MAILERS"}));
    EXPECT_EQ(run.status, kExitBuildFailed);
    EXPECT_EQ(
        run.err,
        "quillbrn: no entries to write from MAILERS with these filters; nothing written (every "
        "entry is flagged MO, which --callers-only leaves out)\n");
    // The failed build must leave the earlier database in place: the data file still has the four
    // records of the first run.
    EXPECT_EQ(dir.read(layout.dataFile).size(), 4u * recordLength);
  }
}

// The test writes no list, so every row has to be refused from its arguments alone. The two rows
// with "=" show that these switches take no value, and the name boards.csv is enough to rule out
// --callers-only.
TEST(TelnetBuildTest, TheNewOptionsOnABadCommandLine) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } rows[] = {
      {{"--callers-only", "boards.csv"},
       "a CSV list has no flags, so --callers-only finds no MO boards in it"},
      {{"--no-telnet=yes"}, "unknown option '--no-telnet=yes' (quillbrn --help lists the options)"},
      {{"--callers-only=1"},
       "unknown option '--callers-only=1' (quillbrn --help lists the options)"},
      {{"--wide", "--classic"}, "--wide and --classic cannot be used together"},
  };
  for (const auto& row : rows) {
    const Outcome run = quillbrn(row.args);
    EXPECT_EQ(run.status, kExitBadCommandLine) << row.message;
    EXPECT_EQ(run.err, std::string("quillbrn: ") + row.message + "\n");
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
