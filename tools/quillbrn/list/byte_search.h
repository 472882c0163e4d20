// Finding one byte in the short fields of a node list's line, eight bytes
// at a time without a call: a list's reader looks for every comma of every
// line, and a library call for each cost more than the looking.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace hrmd::quillbrn {

// Where the first `byte` of `text` at or after `from` is; text.size() for
// none. REQUIRES: from <= text.size().
inline size_t findByte(std::string_view text, size_t from, char byte) {
  constexpr uint64_t kOnes = 0x0101010101010101U;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FU;
  const uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
  size_t at = from;
  for (; text.size() - at >= 8; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    // The high bit of each byte equal to `byte`, and of no other.
    const uint64_t x = word ^ pattern;
    const uint64_t found = ~(((x & kLow7) + kLow7) | x | kLow7);
    if (found != 0) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(found)
                                                                 : std::countl_zero(found);
      return at + static_cast<size_t>(bit / 8);
    }
  }
  for (; at < text.size(); ++at) {
    if (text[at] == byte) return at;
  }
  return text.size();
}

}  // namespace hrmd::quillbrn
