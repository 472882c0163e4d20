// The record screen's telnet line: shown under the name and sysop values
// for a record whose entry of the telnet file holds an address, and nothing
// else of the screen changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/record_browser.h"
#include "nodedb/node_record.h"
#include "search/test_database.h"
#include "support/door_fixture.h"
#include "support/scratch_directory.h"
#include "support/telnet_entry.h"

namespace hrmd::testing {
namespace {

const std::vector<TestNode> kBoards = {
    {"101", "  1", "Unpublished", " 96", "Dallas", "Alpha BBS", "Ann Smith", "Smith"},
    {"102", "  2", "Unpublished", " 96", "Denton", "Beta BBS", "Bob Jones", "Jones"},
    {"103", "  3", "Unpublished", " 96", "Dublin", "Gamma BBS", "Cy Smithers", "Smithers"},
};

const std::string kValues1 = "Dallas          Alpha BBS                 Ann Smith           \n";
const std::string kValues2 = "Denton          Beta BBS                  Bob Jones           \n";
const std::string kPrompt = "\n45 min. Press (N, P, R, H/?, E, C, M, Another City)";

struct TelnetLineTest : ::testing::Test {
  TelnetLineTest() { writeTestDatabase(kBoards); }
  // Opens the database as it stands and browses all three boards by `key`
  // with `keys`, which end the browse; returns what the caller was sent.
  std::string browse(const std::string& keys, SortKey key = SortKey::kCity) {
    f.openDatabase();
    f.selection().records.clear();
    for (int n : {1, 2, 3}) f.selection().records.append(n);
    f.selection().key = key;
    f.selection().origin = Place::keyMenu(key);
    f.host.queueKeys(keys);
    f.run(Place::browse());
    return f.host.transcript();
  }
  ScratchDirectory dir;
  DoorFixture f;
};

TEST_F(TelnetLineTest, ARecordWithAnAddressHasTheTelnetLineUnderItsValues) {
  dir.write("HRMDTEL.DAT", telnetEntry("bbs.example.net", 2323) + kBlankTelnetEntry +
                               telnetEntry("2001:db8::1", 23));
  const std::string shown = browse("NNM");
  EXPECT_NE(shown.find(kValues1 + "Telnet          bbs.example.net:2323\n" + kPrompt),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find(kValues2 + kPrompt), std::string::npos) << "no address, no line";
  EXPECT_NE(shown.find("Telnet          2001:db8::1\n" + kPrompt), std::string::npos);
  // The heading in the heading colour; the address in the plain value
  // colour, which no key highlights.
  EXPECT_EQ(f.printOf("Telnet          ").colour, 1);
  EXPECT_EQ(f.printOf("Telnet          ").name, "write");
  EXPECT_EQ(f.printOf("bbs.example.net:2323").colour, 7);
  EXPECT_EQ(f.printOf("bbs.example.net:2323").name, "writeLine");
  f.host.clearOps();
  browse("M", SortKey::kSysop);
  EXPECT_EQ(f.printOf("bbs.example.net:2323").colour, 7);
}

TEST_F(TelnetLineTest, WithoutTheFileOrAnAddressTheScreensAreAsTheyWere) {
  const std::string without = browse("NNNM");
  f.host.clearOps();
  dir.write("HRMDTEL.DAT", std::string(3 * kTelnetEntryLength, ' '));
  EXPECT_EQ(browse("NNNM"), without);
  EXPECT_EQ(without.find("Telnet"), std::string::npos);
  // A file of the wrong size is passed over the same.
  f.host.clearOps();
  dir.write("HRMDTEL.DAT", telnetEntry("bbs.example.net", 23));
  EXPECT_EQ(browse("NNNM"), without);
}

TEST_F(TelnetLineTest, RedrawsShowTheLineAgainWithoutReading) {
  dir.write("HRMDTEL.DAT",
            telnetEntry("bbs.example.net", 23) + kBlankTelnetEntry + kBlankTelnetEntry);
  browse("c");
  f.call.database.close();  // a read would give nothing now
  f.host.clearOps();
  f.host.queueKeys("c");
  EXPECT_EQ(f.run(Place::resume()), Place::resume());
  EXPECT_NE(f.host.transcript().find(kValues1 + "Telnet          bbs.example.net\n" + kPrompt),
            std::string::npos)
      << f.host.transcript();
}

TEST_F(TelnetLineTest, AnAddressTooLongForTheLineGivesNoLine) {
  // Not from quillbrn, which refuses such an address: cut to the line, it
  // would send callers to another port ("...hhhh.net:65") or to port 23.
  const std::string host63 = std::string(kTelnetHostWidth - 4, 'a') + ".net";
  const std::string host60 = std::string(56, 'h') + ".net";
  dir.write("HRMDTEL.DAT",
            telnetEntry(host63, 2323) + telnetEntry(host60, 65535) + telnetEntry(host63, 23));
  const std::string shown = browse("NNM");
  EXPECT_NE(shown.find(kValues1 + kPrompt), std::string::npos) << shown;
  EXPECT_NE(shown.find(kValues2 + kPrompt), std::string::npos) << shown;
  EXPECT_EQ(shown.find(host60), std::string::npos);
  // An address of 63 characters fills the line to its 79 columns.
  const std::string line = "Telnet          " + host63 + "\n";
  EXPECT_NE(shown.find(line + kPrompt), std::string::npos) << shown;
  EXPECT_EQ(line.size() - 1, 79u);
}

}  // namespace
}  // namespace hrmd::testing
