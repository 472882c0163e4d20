/*
 * Checks a node list's checksum from the CRC up: its value for known bytes, the number the list's
 * first line states, the value computed over the lines after it, and its five-digit text. The
 * table-driven CRC is held against fixed values and a plain bitwise form. The list tests then put
 * 40133 in a first line and vary what follows, so stated and computed values must meet.
 */
#include "quillbrn/intake/node_list_checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace hrmd::quillbrn {
namespace {

// The lines of a small list of ours after its first line. Its value, 40133,
// was worked out apart from this code (a bitwise CRC-16 with polynomial
// 0x1021 and initial value 0); "A" was worked through bit by bit:
// 0x4100 -> 8200 -> 1421 -> 2842 -> 5084 -> A108 -> 5231 -> A462 -> 58E5.
const char kBody[] =
    ",1,Anvil_BBS,Azle_TX,Ann_Example,1-999-555-0101,9600,\r\n"
    ",2,Quiet_Mill,Conway_AR,Bo_Example,1-998-555-0102,2400,XA\r\n";

TEST(Crc16Test, GivesTheStandardCheckValues) {
  const struct {
    std::string bytes;
    uint16_t crc;
  } rows[] = {
      {"", 0x0000},
      {"123456789", 0x31C3},  // CRC-16/XMODEM's check value for these digits
      {std::string(1, '\x00'), 0x0000},
      {std::string(1, '\xFF'), 0x1EF0},
      {"A", 0x58E5},
      {kBody, 40133},
  };
  for (const auto& row : rows) EXPECT_EQ(crc16(row.bytes), row.crc) << row.bytes;
}

// The CRC bit by bit, as the polynomial defines it: what the tables must
// give for every length, the eight-byte steps and the bytes left over.
uint16_t bitwiseCrc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (char c : bytes) {
    crc ^= static_cast<uint16_t>(static_cast<unsigned char>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // The shift is done in int, so the cast drops the bit pushed out at the top: 0x8200 gives
      // 0x10400, then 0x11421, kept as 0x1421.
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

TEST(Crc16Test, IsTheBitwiseCrcAtEveryLengthAndContinuesAcrossPieces) {
  std::string bytes;
  // 37 is odd, so the 40 bytes all differ; they run 201, 238, then 275, which wraps to 19.
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>(i * 37 + 201));
  for (size_t length = 0; length <= bytes.size(); ++length) {
    const std::string_view piece = std::string_view(bytes).substr(0, length);
    EXPECT_EQ(crc16(piece), bitwiseCrc16(piece)) << length;
    // The cuts at 0 and at the full length make one piece empty, which must leave the value as it
    // was. At length 40 the middle cut gives pieces of 13 and 27 bytes.
    for (size_t cut : {size_t{0}, length / 3, length}) {
      EXPECT_EQ(crc16(piece.substr(cut), crc16(piece.substr(0, cut))), bitwiseCrc16(piece))
          << length << " cut at " << cut;
    }
  }
}

// Blanks after the digits are allowed, but four or six digits are not, nor is 65536, one more than
// 16 bits hold.
TEST(StatedChecksumTest, ReadsTheFiveDigitsEndingTheFirstLine) {
  const struct {
    const char* line;
    std::optional<uint16_t> value;
  } rows[] = {
      {";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number 003 : 02616", 2616},
      {";A Nodelist -- Day number 070 : 47145  ", 47145},
      {";A Nodelist : 00000", 0},
      {";A Nodelist : 65535", 65535},
      {";A Nodelist : 65536", std::nullopt},
      {";A Nodelist : 123456", std::nullopt},
      {";A Nodelist : 1234", std::nullopt},
      {";A Nodelist with no number", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(statedChecksum(row.line), row.value) << row.line;
}

TEST(CheckNodeListTest, ComputesOverTheLinesAfterTheFirstWithCrLfUpToCtrlZ) {
  const std::string first = ";A Our List for Friday, January 2, 2026 -- Day number 002 : 40133";
  auto endedBy = [](std::string text, const std::string& end) {
    // The search goes on after the new line end, so replaced text is not scanned again.
    for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += end.size()) {
      text.replace(p, 2, end);
    }
    return text;
  };
  const std::string body = kBody;
  const std::string firstLineOfBody = body.substr(0, body.find("\r\n") + 2);
  const std::string secondLineOfBody = body.substr(firstLineOfBody.size());
  const struct {
    const char* name;
    std::string list;
  } rows[] = {
      {"CR LF and Ctrl-Z", first + "\r\n" + kBody + "\x1a"},
      {"bytes after Ctrl-Z", first + "\r\n" + kBody + "\x1a\r\n,3,Extra,x,y,z,300,\r\n"},
      {"no Ctrl-Z", first + "\r\n" + kBody},
      {"LF line ends", first + "\n" + endedBy(body, "\n") + "\x1a"},
      {"CR line ends", first + "\r" + endedBy(body, "\r") + "\x1a"},
      {"CR LF, then LF", first + "\r\n" + firstLineOfBody + endedBy(secondLineOfBody, "\n")},
      {"LF, then CR LF", first + "\n" + endedBy(firstLineOfBody, "\n") + secondLineOfBody},
      {"last line without an end", first + "\r\n" + body.substr(0, body.size() - 2) + "\x1a"},
  };
  // Every form must give 40133, so each line counts as ended by CR LF whatever the list holds,
  // even a last line with no end.
  for (const auto& row : rows) {
    ChecksumCheck check = checkNodeList(row.list);
    EXPECT_EQ(check.firstLine, first) << row.name;
    EXPECT_EQ(check.computed, 40133) << row.name;
    EXPECT_TRUE(check.matches()) << row.name;
  }
  // Offset 3 is the 'A' of Anvil_BBS. The edit changes the computed value but leaves the stated
  // one alone.
  ChecksumCheck edited = checkNodeList(first + "\r\n" + std::string(kBody).replace(3, 1, "a"));
  EXPECT_FALSE(edited.matches());
  EXPECT_EQ(edited.stated, 40133);
}

TEST(ChecksumTextTest, HasFiveDigits) {
  EXPECT_EQ(checksumText(2616), "02616");
  EXPECT_EQ(checksumText(0), "00000");
  EXPECT_EQ(checksumText(65535), "65535");
}

}  // namespace
}  // namespace hrmd::quillbrn
