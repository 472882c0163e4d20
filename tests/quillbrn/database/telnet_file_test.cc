/*
 * Checks telnet entries byte by byte, first one at a time and then joined into a file, against
 * text built from the shared host-field helpers.
 */
#include "quillbrn/database/telnet_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/telnet_entry.h"

namespace hrmd::quillbrn {
namespace {

using testing::kBlankTelnetEntry;
using testing::telnetHostField;

TEST(TelnetEntriesTest, AnEntryIsTheHostFilledOutAndThePortRightAligned) {
  // At 63 characters the host fills its column, so the four spaces before port 1 are all port
  // padding.
  const std::string longest(63, 'a');
  const struct {
    std::string host;
    int port;
    std::string entry;
  } rows[] = {
      {"bbs.example.net", 23, telnetHostField("bbs.example.net") + "   23"},
      {"bbs.example.net", 2323, telnetHostField("bbs.example.net") + " 2323"},
      {"2001:db8::1", 65535, telnetHostField("2001:db8::1") + "65535"},
      {longest, 1, longest + "    1"},
      {"", 23, kBlankTelnetEntry},
      {"", 2323, kBlankTelnetEntry},
  };
  // An empty host gives the blank entry whatever its port, 23 or 2323.
  for (const auto& row : rows) {
    const TelnetAddress address{row.host, row.port};
    EXPECT_EQ(telnetEntry(address), row.entry) << row.host;
    EXPECT_EQ(telnetEntry(address).size(), static_cast<size_t>(kTelnetEntryLength));
  }
}

TEST(TelnetEntriesTest, TheFileHoldsOneEntryPerRecordInRecordOrder) {
  const DatabaseFile file =
      telnetFile({{"one.example.net", 23}, {"", 23}, {"192.0.2.3", 2300}}, kClassicLayout);
  EXPECT_EQ(file.name, "HRMDTEL.DAT");
  // The hostless second record keeps its place as a blank entry; dropping it would shift the third
  // record's address to the second.
  EXPECT_EQ(file.contents, telnetHostField("one.example.net") + "   23" + kBlankTelnetEntry +
                               telnetHostField("192.0.2.3") + " 2300");
  EXPECT_EQ(telnetFile({}, kClassicLayout).contents, "");
}

}  // namespace
}  // namespace hrmd::quillbrn
