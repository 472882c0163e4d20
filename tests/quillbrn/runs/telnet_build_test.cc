// The builder's telnet file and --callers-only, run as the sysop runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/weekly_lists.h"
#include "support/scratch_directory.h"
#include "support/telnet_entry.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::checkedNodeList;
using hrmd::testing::kBlankTelnetEntry;
using hrmd::testing::ScratchDirectory;
using hrmd::testing::telnetEntry;
using hrmd::testing::weekList;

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

TEST(TelnetBuildTest, WritesTheTelnetFileBesideTheDataFileAndCountsItsAddresses) {
  ScratchDirectory dir;
  dir.write("NODELIST.BBS", kList);
  const Outcome run = quillbrn({"-v"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "NODELIST.BBS:5: ITN host 'broken_host' is not a host name or an IP address; no "
            "telnet address\n"
            "quillbrn: 5 records written to HRMD.DAT\n"
            "quillbrn: 3 records with a telnet address\n");
  EXPECT_EQ(dir.read("HRMDTEL.DAT"),
            telnetEntry("anvil.example.net", 2323) + telnetEntry("mill.example.net", 23) +
                telnetEntry("mail.example.net", 60177) + kBlankTelnetEntry + kBlankTelnetEntry);
}

// Flags no caller could use are a note under -v and a board without an
// address, never a failed build.
TEST(TelnetBuildTest, AnAddressNoCallerCanUseIsANoteAndTheBuildGoesOn) {
  ScratchDirectory dir;
  const std::string host60 = std::string(56, 'h') + ".net";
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
  dir.write("NODELIST.BBS", checkedNodeList(";A Anvil Nodelist -- Day number 002", body));
  const Outcome run = quillbrn({"-v"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "NODELIST.BBS:2: ITN port '99999999999' is not a port number (1 to 65535); no telnet "
            "address\n"
            "NODELIST.BBS:3: ITN host '::1' is a loopback or unspecified address, which no caller "
            "can reach; no telnet address\n"
            "NODELIST.BBS:4: ITN host '::' is a loopback or unspecified address, which no caller "
            "can reach; no telnet address\n"
            "NODELIST.BBS:5: telnet address '" +
                host60 +
                ":65535' is longer than the 63 characters a record screen shows; no telnet "
                "address\n"
                "NODELIST.BBS:6: ITN '[2001:db8::1]x' is not host:port; no telnet address\n"
                "quillbrn: 6 records written to HRMD.DAT\n"
                "quillbrn: 1 record with a telnet address\n");
  EXPECT_EQ(dir.read("HRMDTEL.DAT"), kBlankTelnetEntry + kBlankTelnetEntry + kBlankTelnetEntry +
                                         kBlankTelnetEntry + kBlankTelnetEntry +
                                         telnetEntry("fine.example.net", 65535));
}

TEST(TelnetBuildTest, NoTelnetLeavesTheFileOutAndTakesAnOldOneAway) {
  ScratchDirectory dir;
  dir.write("NODELIST.BBS", kList);
  fs::create_directory("db");
  ASSERT_EQ(quillbrn({"-q", "-o", "db"}).status, kExitBuilt);
  ASSERT_TRUE(fs::exists("db/HRMDTEL.DAT"));
  // An old telnet file beside the new data file would give its boards the
  // addresses of the earlier build.
  const Outcome run = quillbrn({"-v", "--no-telnet", "-o", "db"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out, "quillbrn: 5 records written to db\n");
  EXPECT_FALSE(fs::exists("db/HRMDTEL.DAT"));
  EXPECT_TRUE(fs::exists("db/HRMD.DAT"));
  // With --install every build has a directory of its own.
  ASSERT_EQ(quillbrn({"-q", "--no-telnet", "--install", "root"}).status, kExitBuilt);
  EXPECT_TRUE(fs::exists("root/current/HRMD.DAT"));
  EXPECT_FALSE(fs::exists("root/current/HRMDTEL.DAT"));
}

TEST(TelnetBuildTest, CallersOnlyLeavesOutTheBoardsFlaggedMoAndTheSummaryCountsThem) {
  ScratchDirectory dir;
  dir.write("NODELIST.BBS", kList);
  Outcome run = quillbrn({"--callers-only"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "quillbrn: 4 records written to HRMD.DAT\n"
            "quillbrn: 1 entry flagged MO left out (--callers-only)\n"
            "quillbrn: 2 records with a telnet address\n");
  EXPECT_EQ(dir.read("HRMDTEL.DAT"), telnetEntry("anvil.example.net", 2323) +
                                         telnetEntry("mill.example.net", 23) + kBlankTelnetEntry +
                                         kBlankTelnetEntry);
  EXPECT_EQ(dir.read("HRMD.DAT").size(), 4u * 95);

  dir.write("MAILERS", checkedNodeList(";A Mailers -- Day number 002",
                                       "Host,9,Hub,Conway_AR,Ann_Example,Unpublished,9600,MO\r\n"));
  run = quillbrn({"--callers-only", "MAILERS"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.err,
            "quillbrn: no entries to write from MAILERS with these filters; nothing written\n");
  EXPECT_EQ(dir.read("HRMD.DAT").size(), 4u * 95);
}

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
  };
  for (const auto& row : rows) {
    const Outcome run = quillbrn(row.args);
    EXPECT_EQ(run.status, kExitBadCommandLine) << row.message;
    EXPECT_EQ(run.err, std::string("quillbrn: ") + row.message + "\n");
  }
}

TEST(TelnetBuildTest, FromBuildsAgainWhenTheChoicesChange) {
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
    return record.substr(record.rfind("choices:"));
  };
  fs::path build = buildWith({});
  EXPECT_EQ(choicesRecorded(), "choices: none\n");
  EXPECT_EQ(buildWith({}), build) << "the same choices are up to date";
  for (const char* choice : {"--callers-only", "--no-telnet"}) {
    const fs::path next = buildWith({choice});
    EXPECT_NE(next, build) << choice;
    build = next;
    EXPECT_EQ(choicesRecorded(), std::string("choices: ") + choice + "\n");
  }
  EXPECT_FALSE(fs::exists("db/current/HRMDTEL.DAT"));
  build = buildWith({});
  EXPECT_TRUE(fs::exists("db/current/HRMDTEL.DAT"));
  // A database recorded before there were choices (no such line) is built
  // once again: a build made before the telnet file gets its own.
  std::string record = dir.read("db/current/quillbrn.from");
  record.erase(record.rfind("choices:"));
  dir.write("db/current/quillbrn.from", record);
  EXPECT_NE(buildWith({}), build);
}

}  // namespace
}  // namespace hrmd::quillbrn
