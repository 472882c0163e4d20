// The records of a build, held as their fields' texts without the spaces
// that fill them out to their widths: a wide record of 212 bytes is held in
// about 90, so a build of 999,999 boards keeps its records in a third of
// what the data file takes. A record comes back whole, byte for byte, and
// a field eight bytes at a time, as the sort of each key reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nodedb/layout.h"

namespace hrmd::quillbrn {

class CompactRecords {
 public:
  // Records of `layout`, which outlives it (one of nodedb/layout.h's).
  explicit CompactRecords(const Layout& layout);

  const Layout& layout() const { return *layout_; }
  // Room for `records` records of `bytes` in all, made at once (room never
  // used takes no memory).
  void reserve(size_t records, size_t bytes);

  // The record being made: empty, for its fields to be appended in turn
  // until it is a whole record of the layout; add() then keeps it.
  std::string& next() {
    next_.clear();
    return next_;
  }
  // Keeps the record next() made. REQUIRES: it is layout().recordLength
  // bytes.
  void add() { add(next_); }
  // Keeps a whole record of the layout.
  void add(std::string_view record);

  size_t size() const { return starts_.size(); }
  // Record r (from 0), whole, into `out` (layout().recordLength bytes).
  void expand(size_t r, char* out) const;
  // Records [first, first + count) back to back, appended to `out`.
  void expandInto(size_t first, size_t count, std::string& out) const;

  // Eight bytes of field `field` of record r from its byte `at` on, as a
  // number whose lowest byte is the first, spaces past the field's text
  // (and past its width: the caller masks those). Only the texts' bytes
  // are read, never past the record's own and the eight after them.
  uint64_t eight(size_t r, int field, size_t at) const {
    const char* record = bytes_.data() + starts_[r];
    const auto* lengths = reinterpret_cast<const unsigned char*>(record);
    size_t from = fieldCount_;
    for (int f = 1; f < field; ++f) from += lengths[f - 1];
    const size_t length = lengths[field - 1];
    if (length <= at) return kSpaces;
    const size_t held = length - at;
    uint64_t x;
    __builtin_memcpy(&x, record + from + at, sizeof x);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) x = __builtin_bswap64(x);
    if (held >= sizeof x) return x;
    const uint64_t mask = ~uint64_t{0} >> (8 * (sizeof x - held));
    return (x & mask) | (kSpaces & ~mask);
  }
  // Where record r's bytes begin, for the sort to ask for them ahead.
  const char* at(size_t r) const { return bytes_.data() + starts_[r]; }

 private:
  static constexpr uint64_t kSpaces = 0x2020202020202020;

  const Layout* layout_;
  size_t fieldCount_;
  // Each record: the length of each field's text (a byte each), then the
  // texts back to back; eight bytes of slack after the last, so that
  // eight() never reads past the memory held.
  std::string bytes_;
  std::vector<uint32_t> starts_;
  std::string next_;
};

}  // namespace hrmd::quillbrn
