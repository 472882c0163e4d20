// The check value a node list's first line states: a CRC-16 (polynomial
// x^16 + x^12 + x^5 + 1, initial value 0, the XMODEM one) over the whole
// list after the first line, CR LF line ends included, up to the closing
// Ctrl-Z, written as five decimal digits at the end of the first line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hrmd::quillbrn {

// The CRC of `bytes` as they stand; given the CRC of the bytes before
// them, that of the two together.
uint16_t crc16(std::string_view bytes, uint16_t crc = 0);

// The five-digit number ending the first line ("... : 02616" gives 2616);
// none when the line does not end in five digits.
std::optional<uint16_t> statedChecksum(std::string_view firstLine);

struct ChecksumCheck {
  std::string firstLine;           // without its line end
  std::optional<uint16_t> stated;  // from the first line
  uint16_t computed = 0;           // over the rest of the list
  bool matches() const { return stated && *stated == computed; }
};

// Checks a whole node list. Lines may end in LF alone (a list passed through
// a Unix tool): the value is computed as over CR LF, the list's own line end.
ChecksumCheck checkNodeList(std::string_view listText);

// "02616": the way the first line writes a check value.
std::string checksumText(uint16_t value);

}  // namespace hrmd::quillbrn
