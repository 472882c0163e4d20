#include "quillbrn/intake/node_list_checksum.h"

#include <array>
#include <cstdio>

#include "quillbrn/intake/list_lines.h"

namespace hrmd::quillbrn {

namespace {

// The CRC is worked eight bytes at a time through eight tables ("slicing"):
// table j holds what a byte contributes when j more bytes follow it, so the
// eight lookups of a step do not wait on one another, and no branch depends
// on the list's bytes (a bit-by-bit loop spent most of a build here).
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables makeCrcTables() {
  CrcTables t{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
    }
    t[0][byte] = crc;
  }
  for (size_t j = 1; j < t.size(); ++j) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const uint16_t before = t[j - 1][byte];
      t[j][byte] = static_cast<uint16_t>((before << 8) ^ t[0][before >> 8]);
    }
  }
  return t;
}

constexpr CrcTables kCrcTables = makeCrcTables();

}  // namespace

uint16_t crc16(std::string_view bytes, uint16_t crc) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  const CrcTables& t = kCrcTables;
  for (; left >= 8; left -= 8, p += 8) {
    crc = t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; left > 0; --left, ++p) {
    crc = static_cast<uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *p]);
  }
  return crc;
}

std::optional<uint16_t> statedChecksum(std::string_view firstLine) {
  while (!firstLine.empty() && (firstLine.back() == ' ' || firstLine.back() == '\t')) {
    firstLine.remove_suffix(1);
  }
  if (firstLine.size() < 5) return std::nullopt;
  std::string_view digits = firstLine.substr(firstLine.size() - 5);
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // A sixth digit before the five means the line ends in some other number.
  if (firstLine.size() > 5) {
    char before = firstLine[firstLine.size() - 6];
    if (before >= '0' && before <= '9') return std::nullopt;
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

ChecksumCheck checkNodeList(std::string_view listText) {
  ListLines lines(listText);
  ChecksumCheck check;
  std::string_view first;
  if (!lines.next(first)) return check;
  check.firstLine = std::string(first);
  check.stated = statedChecksum(first);
  // Each line as if ended by CR LF, whatever its own end, with no copy of
  // the list made for it. Lines that do end in CR LF in the text follow one
  // another there, and are taken as one run of its bytes (as a rule, the
  // whole list).
  const char* const textEnd = listText.data() + listText.size();
  uint16_t crc = 0;
  const char* run = nullptr;  // the start of the lines so far ending in CR LF
  const char* runEnd = nullptr;
  auto endRun = [&] {
    if (run != nullptr) crc = crc16(std::string_view(run, static_cast<size_t>(runEnd - run)), crc);
    run = nullptr;
  };
  for (std::string_view line; lines.next(line);) {
    const char* end = line.data() + line.size();
    if (textEnd - end >= 2 && end[0] == '\r' && end[1] == '\n') {
      if (run == nullptr) run = line.data();
      runEnd = end + 2;
      continue;
    }
    endRun();
    crc = crc16("\r\n", crc16(line, crc));
  }
  endRun();
  check.computed = crc;
  return check;
}

std::string checksumText(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(value));
  return text;
}

}  // namespace hrmd::quillbrn
