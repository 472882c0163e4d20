/*
 * Checks the text form of probe entries and of the header that counts them, along with the time
 * and address helpers they rest on. One sound entry, written out byte by byte, serves as the
 * reference: it is parsed, written back and compared, then altered one place at a time to show
 * what the reader refuses. Header, dates and telnet addresses are checked on literal values, so a
 * change to a column or a rule shows up here.
 */
#include "nodedb/probe_record.h"

#include <gtest/gtest.h>

#include <string>

namespace hrmd {
namespace {

// The bytes of an entry as the sysop's `less` shows them, written out.
const std::string kEntry = "bbs.example.net" + std::string(48, ' ') + " 2323 N 20261001040000 " +
                           "20270103040010 20261012040000\n";

// Columns count from 0: host 0-62 padded with blanks, port 63-67 right-aligned, result letter 69,
// then times at 71, 86 and 101, with the line end at 115, making 116 bytes.
TEST(ProbeRecord, AnEntryIsTextOfFixedColumns) {
  ASSERT_EQ(kEntry.size(), static_cast<size_t>(kProbeEntryLength));
  const std::optional<ProbeEntry> read = readProbeEntry(kEntry);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->host, "bbs.example.net");
  EXPECT_EQ(read->port, 2323);
  EXPECT_EQ(read->last, ProbeResult::kNoAnswer);
  EXPECT_EQ(probeTimeText(read->firstTried), "20261001040000");
  EXPECT_EQ(probeTimeText(read->lastTried), "20270103040010");
  EXPECT_EQ(probeTimeText(*read->lastAnswered), "20261012040000");
  EXPECT_EQ(probeEntryBytes(*read), kEntry);
  EXPECT_EQ(probeKey("bbs.example.net", 2323), kEntry.substr(0, kProbeKeyLength));
}

TEST(ProbeRecord, AnEntryNotAsQuillbrnWritesOneIsNone) {
  const struct {
    const char* name;
    size_t at;
    std::string bytes;
  } rows[] = {
      {"host", 0, "bbs_example"},
      {"loopback host", 0, "localhost      "},
      {"port", 63, "    0"},
      {"port of letters", 63, "  2x3"},
      {"letter", 69, "Q"},
      {"blank", 68, "-"},
      {"month 13", 71 + 4, "13"},
      {"31 February", 71 + 4, "0231"},
      {"never first", 71, "--------------"},
      {"answered before first try", 101, "20200101000000"},
      {"line end", 115, " "},
  };
  for (const auto& row : rows) {
    std::string bytes = kEntry;
    // Replaces exactly as many bytes as it puts in, so the length stays right and a refusal can
    // only come from the altered column.
    bytes.replace(row.at, row.bytes.size(), row.bytes);
    EXPECT_FALSE(readProbeEntry(bytes)) << row.name;
  }
  // An answered last try is the last answer.
  std::string answered = kEntry;
  // The letter now says the last try was answered, yet the answer time is still 20261012040000
  // against a last try of 20270103040010, so the entry contradicts itself until both times agree.
  answered[69] = 'A';
  EXPECT_FALSE(readProbeEntry(answered));
  answered.replace(101, 14, "20270103040010");
  EXPECT_TRUE(readProbeEntry(answered));
  // One byte short, with every column shifted.
  EXPECT_FALSE(readProbeEntry(kEntry.substr(1)));
}

TEST(ProbeRecord, TheHeaderSaysTheVersionTheCountAndTheRun) {
  const std::string header = probeHeaderBytes({149, *readProbeTime("20270103040000"), 21});
  // 38 bytes of text, 77 blanks and the line end make 116, the length of an entry.
  EXPECT_EQ(header, "HRMDPRB1 0000149 20270103040000 000021" + std::string(77, ' ') + "\n");
  ProbeHeader read;
  ASSERT_EQ(readProbeHeader(header, read), HeaderCheck::kSound);
  EXPECT_EQ(read.count, 149u);
  EXPECT_EQ(read.seconds, 21);
  std::string other = header;
  other[7] = '2';
  EXPECT_EQ(readProbeHeader(other, read), HeaderCheck::kOtherVersion);
  std::string damaged = header;
  // Byte 12 lies within the seven count digits at 9-15.
  damaged[12] = 'x';
  EXPECT_EQ(readProbeHeader(damaged, read), HeaderCheck::kDamaged);
  EXPECT_EQ(readProbeHeader("HRMDTEL", read), HeaderCheck::kDamaged);
}

TEST(ProbeRecord, DatesAreUtcAndAddressesSplitAsTyped) {
  // One second before midnight still gives the same day, so no local offset may enter.
  EXPECT_EQ(probeDateText(*readProbeTime("20270103235959")), "3 Jan 2027");
  EXPECT_EQ(probeDateText(*readProbeTime("20261012000000")), "12 Oct 2026");
  EXPECT_EQ(probeDateText(*readProbeTime("20240229120000")), "29 Feb 2024");
  EXPECT_EQ(probeTimeText(0), "19700101000000");
  EXPECT_FALSE(readProbeTime("20230229000000"));
  const struct {
    const char* text;
    const char* host;
    int port;
  } rows[] = {
      {"bbs.example.net", "bbs.example.net", 23},
      {"bbs.example.net:2323", "bbs.example.net", 2323},
      {"[2001:db8::1]:2323", "2001:db8::1", 2323},
      {"2001:db8::1", "2001:db8::1", 23},
      {"192.0.2.1:60177", "192.0.2.1", 60177},
  };
  for (const auto& row : rows) {
    std::string host;
    int port = 0;
    ASSERT_TRUE(splitTelnetAddress(row.text, host, port)) << row.text;
    EXPECT_EQ(host, row.host);
    EXPECT_EQ(port, row.port);
  }
  std::string host;
  int port = 0;
  // Port 0 is refused, and brackets need a port after them, though a bare IPv6 address gets 23.
  EXPECT_FALSE(splitTelnetAddress("bbs.example.net:0", host, port));
  EXPECT_FALSE(splitTelnetAddress("[2001:db8::1]", host, port));
  EXPECT_FALSE(splitTelnetAddress("", host, port));
}

}  // namespace
}  // namespace hrmd
