#include "nodedb/telnet_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nodedb/node_database.h"
#include "support/failing_files.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"
#include "support/telnet_entry.h"

namespace hrmd {
namespace {

using testing::FailingFiles;
using testing::RecordingLog;
using testing::ScratchDirectory;

using testing::telnetEntry;
const std::string& kBlank = testing::kBlankTelnetEntry;

const std::vector<std::string> kEntries = {
    telnetEntry("bbs.example.net", "23"),
    telnetEntry("bbs.example.net", "2323"),
    kBlank,
    telnetEntry("2001:db8::1", "2323"),
    telnetEntry("2001:db8::1", "23"),
    telnetEntry("192.0.2.7", "65535"),
};

std::string joined(const std::vector<std::string>& entries) {
  std::string bytes;
  for (const std::string& e : entries) bytes += e;
  return bytes;
}

// `text` with "{tel}" and "{data}" the telnet and data file names of
// `layout`: a line of the log as a door of that layout writes it.
std::string named(std::string text, const Layout& layout) {
  for (const auto& [mark, name] :
       {std::pair<std::string, std::string_view>{"{tel}", layout.telnetFileName},
        {"{data}", layout.dataFileName}}) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), name);
    }
  }
  return text;
}

const Layout* const kLayouts[] = {&kClassicLayout, &kWideLayout};

TEST(TelnetFileTest, GivesEachRecordItsAddressAsACallerTypesIt) {
  for (const Layout* layout : kLayouts) {
    SCOPED_TRACE(std::string(layout->name));
    ScratchDirectory dir;
    dir.write(std::string(layout->telnetFileName), joined(kEntries));
    RecordingLog log;
    FailingFiles disk;
    TelnetFile telnet(disk);
    telnet.open(*layout, 6, log);
    ASSERT_TRUE(telnet.isOpen());
    const std::vector<std::string> shown = {
        "bbs.example.net",    "bbs.example.net:2323", "",
        "[2001:db8::1]:2323", "2001:db8::1",          "192.0.2.7:65535"};
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(telnet.addressOf(n), shown[n - 1]) << n;
    EXPECT_EQ(telnet.addressOf(0), "");
    EXPECT_EQ(telnet.addressOf(7), "");
    EXPECT_TRUE(log.lines.empty());
    telnet.close();
    EXPECT_EQ(telnet.addressOf(1), "");
  }
}

// Whatever is wrong with the file as it is opened, the door reads on
// without telnet lines, keeps no file open, and notes why (but for a file
// that is not there: a database built without one).
TEST(TelnetFileTest, AFileThatCannotBeUsedGivesNoAddressesAndOneLineWhy) {
  const struct {
    const char* name;
    std::function<void(const ScratchDirectory&, const std::string&)> make;
    std::function<void(FailingFiles&, const std::string&)> fault;
    std::string logged;  // empty: nothing
  } rows[] = {
      {"missing", [](const ScratchDirectory&, const std::string&) {}, nullptr, ""},
      {"an entry short",
       [](const ScratchDirectory& d, const std::string& name) {
         d.write(name, joined(kEntries).substr(kTelnetEntryLength));
       },
       nullptr,
       "telnet: {tel} has 340 bytes where the 6 records of {data} need 408; no telnet lines this "
       "call"},
      {"a byte too many",
       [](const ScratchDirectory& d, const std::string& name) {
         d.write(name, joined(kEntries) + "\n");
       },
       nullptr,
       "telnet: {tel} has 409 bytes where the 6 records of {data} need 408; no telnet lines this "
       "call"},
      {"a directory",
       [](const ScratchDirectory&, const std::string& name) {
         std::filesystem::create_directory(name);
       },
       nullptr, "telnet: {tel} is not a plain file; no telnet lines this call"},
      // An open that fails (a file root could read whatever its mode).
      {"an open refused",
       [](const ScratchDirectory& d, const std::string& name) { d.write(name, joined(kEntries)); },
       [](FailingFiles& disk, const std::string& name) { disk.failOpen(name, EACCES); },
       "telnet: cannot open {tel} (Permission denied); no telnet lines this call"},
      {"a file that cannot be measured",
       [](const ScratchDirectory& d, const std::string& name) { d.write(name, joined(kEntries)); },
       [](FailingFiles& disk, const std::string& name) { disk.failStat(name, EIO); },
       "telnet: cannot read {tel} (Input/output error); no telnet lines this call"},
  };
  for (const Layout* layout : kLayouts) {
    const std::string name(layout->telnetFileName);
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(layout->name) + ": " + row.name);
      ScratchDirectory dir;
      row.make(dir, name);
      RecordingLog log;
      FailingFiles disk;
      if (row.fault) row.fault(disk, name);
      TelnetFile telnet(disk);
      telnet.open(*layout, 6, log);
      EXPECT_FALSE(telnet.isOpen());
      EXPECT_EQ(disk.openCount(), 0u);
      EXPECT_EQ(telnet.addressOf(1), "");
      EXPECT_EQ(log.lines, row.logged.empty()
                               ? std::vector<std::string>{}
                               : std::vector<std::string>{named(row.logged, *layout)});
    }
  }
}

TEST(TelnetFileTest, ADamagedEntryGivesNoAddressAndIsNotedOnce) {
  ScratchDirectory dir;
  const std::string host60 = std::string(56, 'h') + ".net";
  const std::string host57 = std::string(53, 'h') + ".net";
  const std::string host63 = std::string(59, 'h') + ".net";
  const struct {
    std::string entry;
    std::string shown;  // empty: damaged
  } rows[] = {
      {telnetEntry("bbs.example.net", "2323"), "bbs.example.net:2323"},
      {telnetEntry("\x1b[2J.example.net", "23"), ""},  // would clear the caller's screen
      {telnetEntry("bbs.example.net", "99999"), ""},
      {telnetEntry("bbs.example.net", ""), ""},
      {telnetEntry("bbs example.net", "23"), ""},
      {telnetEntry("", "23"), ""},
      {telnetEntry("bbs.example.net", "2 3"), ""},
      {telnetEntry("bbs.example.net", "0"), ""},
      {telnetEntry("bbs.example.net", "00000"), ""},
      {telnetEntry("bbs.example.net", "65535"), "bbs.example.net:65535"},
      // The telnet line shows 63 characters: a longer address would send
      // callers to a host or a port cut short.
      {telnetEntry(host60, "65535"), ""},
      {telnetEntry(host63, "2323"), ""},
      {telnetEntry(host57, "65535"), host57 + ":65535"},
      {telnetEntry(host63, "23"), host63},
      // Hosts no caller can reach.
      {telnetEntry("::", "23"), ""},
      {telnetEntry("::1", "2323"), ""},
      {telnetEntry("0:0:0:0:0:0:0:1", "23"), ""},
      {telnetEntry("::ffff:127.0.0.1", "23"), ""},
      {telnetEntry("127.0.0.1", "2323"), ""},
      {telnetEntry("127.1", "23"), ""},
      {telnetEntry("0.0.0.0", "23"), ""},
      {telnetEntry("localhost", "23"), ""},
      {telnetEntry("bbs.localhost", "23"), ""},
      {telnetEntry("localhost.localdomain", "23"), ""},
      {telnetEntry("ip6-localhost", "23"), ""},
      {telnetEntry("ip6-loopback", "23"), ""},
      {telnetEntry("127.0.0.1.", "23"), ""},
      {telnetEntry("::ffff:192.0.2.1", "2323"), "[::ffff:192.0.2.1]:2323"},
      // Texts that are no host at all: the builder's grammar holds here too.
      {telnetEntry(":::", "23"), ""},
      {telnetEntry(".", "23"), ""},
      {telnetEntry("..", "23"), ""},
      {telnetEntry("-", "23"), ""},
      {telnetEntry("-.-", "23"), ""},
      {telnetEntry("a..b", "23"), ""},
  };
  std::string bytes;
  for (const auto& row : rows) bytes += row.entry;
  dir.write("HRMDTEL.DAT", bytes);
  RecordingLog log;
  FailingFiles disk;
  TelnetFile telnet(disk);
  const int count = static_cast<int>(std::size(rows));
  telnet.open(kClassicLayout, count, log);
  ASSERT_TRUE(telnet.isOpen());
  // The good entries still count, after damaged ones as before them.
  for (int n = 2; n <= count; ++n) {
    EXPECT_EQ(telnet.addressOf(n), rows[n - 1].shown) << n << ": " << rows[n - 1].entry;
  }
  EXPECT_EQ(telnet.addressOf(1), rows[0].shown);
  EXPECT_EQ(log.lines, std::vector<std::string>{
                           "telnet: entry 2 of HRMDTEL.DAT is damaged, so its board shows no "
                           "telnet line (later damaged entries are not noted)"});
}

// The telnet file's faults once it is open are never a failure report:
// one line in the log, and no telnet lines from then on.
TEST(TelnetFileTest, AFileThatFailsOnceOpenEndsTheTelnetLinesForTheCall) {
  const struct {
    const char* name;
    std::function<void(FailingFiles&, const std::string&)> trouble;
    bool secondStillRead;  // entry 2 is still there to read after the trouble
    std::string logged;
  } rows[] = {
      {"cut short under the door",
       [](FailingFiles&, const std::string& name) {
         std::filesystem::resize_file(name, 2 * kTelnetEntryLength);
       },
       true,
       "telnet: {tel} ends before entry 4 (cut short since the door opened it); no telnet lines "
       "from here on"},
      {"a read failing",
       [](FailingFiles& disk, const std::string& name) { disk.failReads(name, EIO); }, false,
       "telnet: cannot read {tel} (Input/output error); no telnet lines from here on"},
  };
  for (const Layout* layout : kLayouts) {
    const std::string name(layout->telnetFileName);
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(layout->name) + ": " + row.name);
      ScratchDirectory dir;
      dir.write(name, joined(kEntries));
      RecordingLog log;
      FailingFiles disk;
      TelnetFile telnet(disk);
      telnet.open(*layout, 6, log);
      ASSERT_TRUE(telnet.isOpen());
      EXPECT_EQ(telnet.addressOf(2), "bbs.example.net:2323");
      row.trouble(disk, name);
      if (row.secondStillRead) {
        EXPECT_EQ(telnet.addressOf(2), "bbs.example.net:2323");
      }
      EXPECT_EQ(telnet.addressOf(4), "");
      EXPECT_FALSE(telnet.isOpen());
      EXPECT_EQ(disk.openCount(), 0u);
      disk.passAll();
      EXPECT_EQ(telnet.addressOf(2), "");
      EXPECT_EQ(log.lines, std::vector<std::string>{named(row.logged, *layout)});
    }
  }
}

TEST(TelnetFileTest, OpensWithTheDataFileAndKeepsTheBuildItOpened) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", std::string(6 * kClassicLayout.recordLength, 'x'));
  dir.write("HRMDTEL.DAT", joined(kEntries));
  RecordingLog log;
  testing::TestDatabase database;
  database.openNodeDatabase(kClassicLayout, log);
  ASSERT_TRUE(database.telnet().isOpen());
  // A rebuild in the directory renames a new telnet file over the old one:
  // the call goes on with the addresses of the records it reads.
  dir.write("HRMDTEL.new",
            joined(std::vector<std::string>(6, telnetEntry("new.example.net", "23"))));
  std::filesystem::rename("HRMDTEL.new", "HRMDTEL.DAT");
  EXPECT_EQ(database.telnet().addressOf(2), "bbs.example.net:2323");
  database.close();
  EXPECT_FALSE(database.telnet().isOpen());
  // Checked against the count of the data file it was opened with.
  dir.write("HRMD.DAT", std::string(5 * kClassicLayout.recordLength, 'x'));
  database.openNodeDatabase(kClassicLayout, log);
  EXPECT_FALSE(database.telnet().isOpen());
  EXPECT_EQ(log.lines, std::vector<std::string>{
                           "telnet: HRMDTEL.DAT has 408 bytes where the 5 records of HRMD.DAT "
                           "need 340; no telnet lines this call"});
}

}  // namespace
}  // namespace hrmd
