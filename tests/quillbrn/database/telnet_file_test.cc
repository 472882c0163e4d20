#include "quillbrn/database/telnet_file.h"

#include <gtest/gtest.h>

#include <string>

namespace hrmd::quillbrn {
namespace {

// `host` filled to the host field.
std::string hostField(const std::string& host) {
  return host + std::string(kTelnetHostWidth - host.size(), ' ');
}

TEST(TelnetEntriesTest, AnEntryIsTheHostFilledOutAndThePortRightAligned) {
  const std::string longest(63, 'a');
  const struct {
    TelnetAddress address;
    std::string entry;
  } rows[] = {
      {{"bbs.example.net", 23}, hostField("bbs.example.net") + "   23"},
      {{"bbs.example.net", 2323}, hostField("bbs.example.net") + " 2323"},
      {{"2001:db8::1", 65535}, hostField("2001:db8::1") + "65535"},
      {{longest, 1}, longest + "    1"},
      {{"", 23}, std::string(68, ' ')},
      {{"", 2323}, std::string(68, ' ')},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(telnetEntry(row.address), row.entry) << row.address.host;
    EXPECT_EQ(telnetEntry(row.address).size(), static_cast<size_t>(kTelnetEntryLength));
  }
}

TEST(TelnetEntriesTest, TheFileHoldsOneEntryPerRecordInRecordOrder) {
  const DatabaseFile file = telnetFile({{"one.example.net", 23}, {"", 23}, {"192.0.2.3", 2300}});
  EXPECT_EQ(file.name, "HRMDTEL.DAT");
  EXPECT_EQ(file.contents, hostField("one.example.net") + "   23" + std::string(68, ' ') +
                               hostField("192.0.2.3") + " 2300");
  EXPECT_EQ(telnetFile({}).contents, "");
}

}  // namespace
}  // namespace hrmd::quillbrn
