#include "quillbrn/node_list_checksum.h"

#include <cstdio>
#include <vector>

#include "quillbrn/node_list_reader.h"

namespace hrmd::quillbrn {

uint16_t crc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (char c : bytes) {
    crc ^= static_cast<uint16_t>(static_cast<unsigned char>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
    }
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
  std::vector<std::string_view> lines = splitListLines(listText);
  ChecksumCheck check;
  if (lines.empty()) return check;
  check.firstLine = std::string(lines[0]);
  check.stated = statedChecksum(lines[0]);
  std::string rest;
  for (size_t i = 1; i < lines.size(); ++i) {
    rest.append(lines[i]);
    rest.append("\r\n");
  }
  check.computed = crc16(rest);
  return check;
}

std::string checksumText(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(value));
  return text;
}

}  // namespace hrmd::quillbrn
