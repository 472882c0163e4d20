// quillbrn --probe as the sysop runs it, on a network of the test's own: a
// resolver answering from a table, connections that answer, stay silent,
// are refused or never complete, and a clock that jumps to each wait's end.
// The results file across an --install, two probes at once, a probe killed
// as it writes, and --answered-within.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nodedb/probe_record.h"
#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/failing_disk.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/runs/builder.h"
#include "quillbrn/runs/probe_results_file.h"
#include "support/scratch_directory.h"
#include "support/test_network.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::checkedNodeList;
using hrmd::testing::Connecting;
using hrmd::testing::JumpingPoller;
using hrmd::testing::ScratchDirectory;
using hrmd::testing::ScriptedConnector;
using hrmd::testing::TestResolver;

// Nine boards, one of each kind of answer, two at one address, and one
// without a telnet address.
const char kBody[] =
    "Host,100,Anvil_Net,Conway_AR,Ann_Example,Unpublished,9600,CM,ITN,INA:answer.example.net\r\n"
    ",1,Negotiator,Conway_AR,Bo_Example,Unpublished,9600,CM,ITN:2323,INA:telnet.example.net\r\n"
    ",2,Hush,Conway_AR,Cy_Example,Unpublished,9600,CM,ITN,INA:silent.example.net\r\n"
    ",3,Closed,Conway_AR,Di_Example,Unpublished,9600,CM,ITN,INA:refused.example.net\r\n"
    ",4,Dark,Conway_AR,Ed_Example,Unpublished,9600,CM,ITN,INA:dark.example.net\r\n"
    ",5,Gone,Conway_AR,Fi_Example,Unpublished,9600,CM,ITN,INA:gone.example.net\r\n"
    ",6,Inside,Conway_AR,Gu_Example,Unpublished,9600,CM,ITN,INA:inside.example.net\r\n"
    ",7,Twin,Conway_AR,Hy_Example,Unpublished,9600,CM,ITN,INA:answer.example.net\r\n"
    ",8,Dialup,Conway_AR,Io_Example,555-0188,9600,CM\r\n";

const std::string kList = checkedNodeList(";A Anvil Nodelist -- Day number 002", kBody);

// A day after kTestNow.
constexpr std::time_t kNextDay = kTestNow + 86400;

struct Network {
  TestResolver resolver;
  ScriptedConnector connector;
  JumpingPoller poller;
  ProbeNetwork network{resolver, connector, poller};

  Network() {
    resolver.add("answer.example.net", {"192.0.2.1"});
    resolver.add("telnet.example.net", {"2001:db8::2"});
    resolver.add("silent.example.net", {"192.0.2.3"});
    resolver.add("refused.example.net", {"192.0.2.4"});
    resolver.add("dark.example.net", {"192.0.2.5"});
    resolver.add("inside.example.net", {"10.0.0.5"});
    connector.script("192.0.2.1:23", {Connecting::kConnects, "\r\nWelcome to Anvil\r\n"});
    connector.script("[2001:db8::2]:2323", {Connecting::kConnects, "\xff\xfb\x01\xff\xfb\x03"});
    connector.script("192.0.2.3:23", {Connecting::kConnects, ""});
    connector.script("192.0.2.4:23", {Connecting::kRefused, ""});
    connector.script("192.0.2.5:23", {Connecting::kNeverCompletes, ""});
  }
};

Outcome probe(Disk& disk, Network& net, const std::vector<std::string>& args,
              std::time_t now = kTestNow) {
  std::ostringstream out, err;
  const int status = runQuillbrn(disk, args, out, err, now, &net.network);
  return {status, out.str(), err.str()};
}

Outcome probe(Network& net, const std::vector<std::string>& args, std::time_t now = kTestNow) {
  PosixDisk disk;
  return probe(disk, net, args, now);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, ProbeEntry> resultsIn(const fs::path& path) {
  return readProbeResults(readFile(path));
}

const ProbeEntry& entryOf(const std::map<std::string, ProbeEntry>& results, const std::string& host,
                          int port = 23) {
  return results.at(probeKey(host, port));
}

struct ProbeFixture : ::testing::Test {
  ScratchDirectory dir;
  Network net;

  void SetUp() override {
    std::ofstream(dir.file("NODELIST.002"), std::ios::binary) << kList;
    ASSERT_EQ(quillbrn({"-q", "NODELIST.002"}).status, kExitBuilt);
  }
};

TEST_F(ProbeFixture, EachAddressIsTriedOnceAndTheSummarySaysWhatHappened) {
  const Outcome run = probe(net, {"--probe", "."});
  ASSERT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "quillbrn: 7 telnet addresses tried in 10 s: 2 answered, 1 silent, 1 refused, 1 no "
            "answer, 1 name not found, 1 not tried\n");
  // Two boards at one address: one try. The private address: none.
  EXPECT_EQ(net.connector.started(),
            (std::vector<std::string>{"192.0.2.1:23", "[2001:db8::2]:2323", "192.0.2.3:23",
                                      "192.0.2.4:23", "192.0.2.5:23"}));
  // The silent board waited the first-byte wait, the dark one the connect
  // wait, all at once.
  EXPECT_EQ(net.poller.jumps(), (std::vector<double>{1005.0, 1010.0}));

  const auto results = resultsIn(dir.path() / "HRMDPRB.DAT");
  ASSERT_EQ(results.size(), 7u);
  const struct {
    const char* host;
    int port;
    ProbeResult result;
    std::time_t when;
  } rows[] = {
      {"answer.example.net", 23, ProbeResult::kAnswered, kTestNow},
      {"telnet.example.net", 2323, ProbeResult::kAnswered, kTestNow},
      {"silent.example.net", 23, ProbeResult::kSilent, kTestNow + 5},
      {"refused.example.net", 23, ProbeResult::kRefused, kTestNow},
      {"dark.example.net", 23, ProbeResult::kNoAnswer, kTestNow + 10},
      {"gone.example.net", 23, ProbeResult::kNameNotFound, kTestNow},
      {"inside.example.net", 23, ProbeResult::kNotTried, kTestNow},
  };
  for (const auto& row : rows) {
    const ProbeEntry& e = entryOf(results, row.host, row.port);
    EXPECT_EQ(e.last, row.result) << row.host;
    EXPECT_EQ(e.firstTried, row.when) << row.host;
    EXPECT_EQ(e.lastTried, row.when) << row.host;
    EXPECT_EQ(e.lastAnswered.has_value(), row.result == ProbeResult::kAnswered) << row.host;
  }
  // Readable by the doors, whoever runs them.
  EXPECT_EQ(fs::status(dir.path() / "HRMDPRB.DAT").permissions() & fs::perms::all, fs::perms(0644));
}

// Every address a name gives is tried in turn until one answers: a board
// whose IPv6 address is connected but says nothing may answer on IPv4. A
// name whose every address is silent or worse is silent.
TEST(ProbeOfAName, EachAddressIsTriedUntilOneAnswers) {
  const struct {
    const char* what;
    Connecting second;
    std::string bytes;
    ProbeResult result;
  } rows[] = {
      {"IPv4 answers", Connecting::kConnects, "Welcome", ProbeResult::kAnswered},
      {"IPv4 refused", Connecting::kRefused, "", ProbeResult::kSilent},
      {"IPv4 silent too", Connecting::kConnects, "", ProbeResult::kSilent},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ScratchDirectory dir;
    std::ofstream("NODELIST.002", std::ios::binary) << checkedNodeList(
        ";A Twin Nodelist -- Day number 002",
        "Host,100,Twin,Conway_AR,Ann_Example,Unpublished,9600,CM,ITN,INA:twin.example.net\r\n");
    ASSERT_EQ(quillbrn({"-q", "NODELIST.002"}).status, kExitBuilt);
    Network net;
    net.resolver.add("twin.example.net", {"2001:db8::9", "192.0.2.9"});
    net.connector.script("[2001:db8::9]:23", {Connecting::kConnects, ""});
    net.connector.script("192.0.2.9:23", {row.second, row.bytes});
    const Outcome run = probe(net, {"-q", "--probe", "."});
    ASSERT_EQ(run.status, kExitBuilt) << run.err;
    EXPECT_EQ(net.connector.started(),
              (std::vector<std::string>{"[2001:db8::9]:23", "192.0.2.9:23"}));
    EXPECT_EQ(entryOf(resultsIn("HRMDPRB.DAT"), "twin.example.net").last, row.result);
  }
}

TEST_F(ProbeFixture, VerboseGivesALinePerAddressAndQuietNothing) {
  const Outcome verbose = probe(net, {"--probe", ".", "-v"});
  ASSERT_EQ(verbose.status, kExitBuilt) << verbose.err;
  EXPECT_EQ(verbose.out,
            "quillbrn: answer.example.net: answered (192.0.2.1:23)\n"
            "quillbrn: telnet.example.net:2323: answered ([2001:db8::2]:2323)\n"
            "quillbrn: silent.example.net: silent (192.0.2.3:23)\n"
            "quillbrn: refused.example.net: refused (192.0.2.4:23: Connection refused)\n"
            "quillbrn: dark.example.net: no answer (192.0.2.5:23: no answer within the wait)\n"
            "quillbrn: gone.example.net: name not found (gone.example.net: not found)\n"
            "quillbrn: inside.example.net: not tried (10.0.0.5 is a private address)\n"
            "quillbrn: 7 telnet addresses tried in 10 s: 2 answered, 1 silent, 1 refused, 1 no "
            "answer, 1 name not found, 1 not tried\n");
  Network again;
  const Outcome quiet = probe(again, {"--probe", ".", "-q"});
  EXPECT_EQ(quiet.status, kExitBuilt);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

// The sysop's own range is tried; the limits are the options'.
TEST_F(ProbeFixture, TheOptionsAllowARangeAndSetTheLimits) {
  net.connector.script("10.0.0.5:23", {Connecting::kConnects, "login: "});
  const Outcome run = probe(net, {"--probe", ".", "--probe-allow", "10.0.0.0/8", "--connect-wait",
                                  "20", "--first-byte-wait", "2", "--probe-concurrency", "1"});
  ASSERT_EQ(run.status, kExitBuilt) << run.err;
  // One at a time: the silent board's 2 s, then the dark one's 20.
  EXPECT_EQ(run.out,
            "quillbrn: 7 telnet addresses tried in 22 s: 3 answered, 1 silent, 1 refused, 1 no "
            "answer, 1 name not found\n");
  EXPECT_EQ(net.poller.jumps(), (std::vector<double>{1002.0, 1022.0}));
}

// Each address's history goes on from run to run: its first try, and its
// last answer after it falls silent.
TEST_F(ProbeFixture, TheResultsKeepEachAddresssFirstTryAndLastAnswer) {
  ASSERT_EQ(probe(net, {"--probe", ".", "-q"}).status, kExitBuilt);
  Network dayAfter;
  dayAfter.connector.script("192.0.2.1:23", {Connecting::kNeverCompletes, ""});
  dayAfter.connector.script("192.0.2.3:23", {Connecting::kConnects, "Hello"});
  ASSERT_EQ(probe(dayAfter, {"--probe", ".", "-q"}, kNextDay).status, kExitBuilt);
  const auto results = resultsIn(dir.path() / "HRMDPRB.DAT");
  const ProbeEntry& fell = entryOf(results, "answer.example.net");
  EXPECT_EQ(fell.last, ProbeResult::kNoAnswer);
  EXPECT_EQ(fell.firstTried, kTestNow);
  EXPECT_EQ(fell.lastTried, kNextDay + 10);
  EXPECT_EQ(fell.lastAnswered, kTestNow);
  const ProbeEntry& woke = entryOf(results, "silent.example.net");
  EXPECT_EQ(woke.last, ProbeResult::kAnswered);
  EXPECT_EQ(woke.firstTried, kTestNow + 5);
  EXPECT_EQ(woke.lastAnswered, kNextDay);
}

TEST_F(ProbeFixture, ADamagedResultsFileStartsTheHistoryAfresh) {
  std::ofstream(dir.file("HRMDPRB.DAT"), std::ios::binary) << "HRMDPRB1 garbage\n";
  const Outcome run = probe(net, {"--probe", "."});
  ASSERT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err,
            "quillbrn: warning: cannot use the results in ./HRMDPRB.DAT (its first line is no "
            "results file's); each address's history starts afresh\n");
  EXPECT_EQ(resultsIn(dir.path() / "HRMDPRB.DAT").size(), 7u);
}

// The run itself failing is status 1, and leaves the results as they were.
TEST_F(ProbeFixture, ARunThatCannotReadOrWriteFailsAndChangesNothing) {
  ASSERT_EQ(probe(net, {"--probe", ".", "-q"}).status, kExitBuilt);
  const std::string before = readFile(dir.path() / "HRMDPRB.DAT");
  fs::create_directory(dir.path() / "empty");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {"no directory",
       {"--probe", "missing"},
       "quillbrn: cannot read missing: No such file or directory\n"},
      {"no database",
       {"--probe", "empty"},
       "quillbrn: no database in empty (HRMD.DAT not found); nothing tried\n"},
  };
  for (const auto& row : rows) {
    Network fresh;
    const Outcome run = probe(fresh, row.args);
    EXPECT_EQ(run.status, kExitBuildFailed) << row.name;
    EXPECT_EQ(run.err, row.err) << row.name;
  }
  PosixDisk real;
  FailingDisk disk(real);
  disk.fail(DiskCall::kRename, "HRMDPRB.DAT", ENOSPC);
  Network fresh;
  const Outcome full = probe(disk, fresh, {"--probe", ".", "-q"}, kNextDay);
  EXPECT_EQ(full.status, kExitBuildFailed);
  EXPECT_NE(full.err.find("HRMDPRB.DAT"), std::string::npos) << full.err;
  EXPECT_EQ(readFile(dir.path() / "HRMDPRB.DAT"), before);
}

// A second probe of the same database while one is at work says so and
// changes nothing; the first goes on to its end.
TEST_F(ProbeFixture, TwoProbesAtOnceOneRunsTheOtherSaysSoAndChangesNothing) {
  Outcome second{};
  bool asked = false;
  Network first;
  JumpingPoller poller([&] {
    if (!asked) {
      asked = true;
      Network other;
      second = probe(other, {"--probe", "."});
    }
    return true;
  });
  ProbeNetwork network{first.resolver, first.connector, poller};
  std::ostringstream out, err;
  PosixDisk disk;
  EXPECT_EQ(runQuillbrn(disk, {"--probe", ".", "-q"}, out, err, kTestNow, &network), kExitBuilt);
  ASSERT_TRUE(asked);
  EXPECT_EQ(second.status, kExitBuildFailed);
  EXPECT_EQ(second.err, "quillbrn: another quillbrn is probing .; nothing written\n");
  EXPECT_EQ(resultsIn(dir.path() / "HRMDPRB.DAT").size(), 7u);
}

// A probe killed as it writes its results (the new file written, not yet
// renamed) leaves the last results whole; the next probe writes its own.
TEST_F(ProbeFixture, AProbeKilledAsItWritesLeavesTheLastResultsWhole) {
  ASSERT_EQ(probe(net, {"--probe", ".", "-q"}).status, kExitBuilt);
  const std::string before = readFile(dir.path() / "HRMDPRB.DAT");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixDisk real;
    FailingDisk disk(real);
    disk.before(DiskCall::kRename, "HRMDPRB.DAT", [&] {
      (void)!::write(ready[1], "x", 1);
      for (;;) ::pause();
    });
    Network killed;
    probe(disk, killed, {"--probe", ".", "-q"}, kNextDay);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readFile(dir.path() / "HRMDPRB.DAT"), before);
  bool temporaryLeft = false;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    temporaryLeft = temporaryLeft || entry.path().filename().string().starts_with(".HRMDPRB.DAT.");
  }
  EXPECT_TRUE(temporaryLeft);
  Network next;
  ASSERT_EQ(probe(next, {"--probe", ".", "-q"}, kNextDay).status, kExitBuilt);
  EXPECT_EQ(entryOf(resultsIn(dir.path() / "HRMDPRB.DAT"), "dark.example.net").lastTried,
            kNextDay + 10);
}

// An install root keeps the results beside current: every --install after
// the probe shows them, and none takes them away; a build of the install
// is not probed in its place.
TEST_F(ProbeFixture, AnInstallKeepsItsResultsBesideCurrentAcrossInstalls) {
  ASSERT_EQ(quillbrn({"-q", "--install", "db", "NODELIST.002"}).status, kExitBuilt);
  const Outcome run = probe(net, {"--probe", "db"});
  ASSERT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "db" / "HRMDPRB.DAT"));
  const std::string results = readFile(dir.path() / "db" / "HRMDPRB.DAT");
  for (int week = 1; week <= 2; ++week) {
    ASSERT_EQ(quillbrn({"-q", "--install", "db", "NODELIST.002"}, kTestNow + week * 604800).status,
              kExitBuilt);
  }
  EXPECT_EQ(readFile(dir.path() / "db" / "HRMDPRB.DAT"), results);
  EXPECT_FALSE(fs::exists(dir.path() / "db" / "current" / "HRMDPRB.DAT"));

  Network other;
  const Outcome build = probe(other, {"--probe", "db/current"});
  EXPECT_EQ(build.status, kExitBuildFailed);
  EXPECT_EQ(build.err,
            "quillbrn: db/current is a build of the install db; probe db, so that the results "
            "outlive its next --install\n");
}

TEST(ProbeCommandLine, ABadProbeLineIsRefusedInOneSentence) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"--probe", "db", "--install", "db"},
       "quillbrn: --probe tries the telnet addresses of a database and builds none; --install "
       "cannot be used with it\n"},
      {{"--probe", "db", "--answered-within", "30"},
       "quillbrn: --probe tries the telnet addresses of a database and builds none; "
       "--answered-within cannot be used with it\n"},
      {{"--probe", "db", "NODELIST.BBS"},
       "quillbrn: --probe reads the database in db; give no NODELIST with it\n"},
      {{"--probe-allow", "10.0.0.0/8"},
       "quillbrn: --probe-allow is an option of --probe, which it needs\n"},
      {{"--probe", "db", "--probe-allow", "10.0.0.5/8"},
       "quillbrn: --probe-allow needs an address range such as 192.168.1.0/24 or fd00::/8, not "
       "'10.0.0.5/8'\n"},
      {{"--probe", "db", "--probe-concurrency", "0"},
       "quillbrn: --probe-concurrency needs a number of addresses from 1 to 1024, not '0'\n"},
      {{"--probe", "db", "--connect-wait", "601"},
       "quillbrn: --connect-wait needs a number of seconds from 1 to 600, not '601'\n"},
      {{"--probe", "db", "--first-byte-wait", "1", "--first-byte-wait", "2"},
       "quillbrn: --first-byte-wait is given twice\n"},
      {{"--probe", "a", "--probe", "b"}, "quillbrn: --probe is given twice\n"},
      {{"--answered-within", "0"},
       "quillbrn: --answered-within needs a number of days from 1 to 3650, not '0'\n"},
  };
  for (const auto& row : rows) {
    const Outcome run = quillbrn(row.args);
    EXPECT_EQ(run.status, kExitBadCommandLine) << row.err;
    EXPECT_EQ(run.err, row.err);
  }
}

// --answered-within: the boards the probe has not heard from for the days
// are left out of the build; boards it never probed, boards without a
// telnet address and those it may not try stay.
TEST_F(ProbeFixture, AnsweredWithinLeavesOutTheBoardsSilentForTheDays) {
  ASSERT_EQ(probe(net, {"--probe", ".", "-q"}).status, kExitBuilt);
  // Tried 31 days later, nothing answers but answer.example.net.
  Network later;
  for (const char* where : {"[2001:db8::2]:2323", "192.0.2.3:23"}) {
    later.connector.script(where, {Connecting::kRefused, ""});
  }
  ASSERT_EQ(probe(later, {"--probe", ".", "-q"}, kTestNow + 31 * 86400).status, kExitBuilt);
  const Outcome build =
      quillbrn({"--answered-within", "30", "NODELIST.002"}, kTestNow + 31 * 86400);
  ASSERT_EQ(build.status, kExitBuilt) << build.err;
  // Out: the negotiator (answered 31 days ago), and silent, refused, dark
  // and gone, heard from never in 31 days of tries. In: the two at
  // answer.example.net, the private one, the dial-up board.
  EXPECT_NE(build.out.find("quillbrn: 4 records written to HRMD.DAT\n"), std::string::npos)
      << build.out;
  EXPECT_NE(build.out.find("quillbrn: 5 boards left out whose telnet address has not answered "
                           "for 30 days (--answered-within)\n"),
            std::string::npos)
      << build.out;
  // Within 40 days, every board stays.
  const Outcome wider =
      quillbrn({"--answered-within", "40", "NODELIST.002"}, kTestNow + 31 * 86400);
  EXPECT_NE(wider.out.find("quillbrn: 9 records written to HRMD.DAT\n"), std::string::npos)
      << wider.out;
  EXPECT_EQ(wider.out.find("--answered-within"), std::string::npos);
}

}  // namespace
}  // namespace hrmd::quillbrn
