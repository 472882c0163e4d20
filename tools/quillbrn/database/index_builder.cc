#include "quillbrn/database/index_builder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <numeric>
#include <string_view>

#include "text/case_folding.h"

namespace hrmd::quillbrn {

namespace {

// One key's field of every record, side by side, as the door's search
// compares it (folded to upper case for the keys whose field folds): the
// sort and the group file read the fields as views of these bytes, so no
// string is made per record or per comparison, and the bytes a sort pass
// reads lie close together.
class KeyFields {
 public:
  // The key's field, then the fields that break its ties (thenBy), as one
  // text per record: the sort orders them all, the group file reads only
  // the key's own field at their start.
  KeyFields(const Layout& layout, const SortKeyInfo& info, std::string_view data, size_t count)
      : width_(widthOf(layout, info)) {
    const size_t length = static_cast<size_t>(layout.recordLength);
    const std::array<int, 2>& thenBy = layout.thenBy[keyNumber(info.key)];
    bytes_.reserve(count * width_);
    for (size_t r = 0; r < count; ++r) {
      appendField(layout, data, r * length, info.fieldSearched);
      for (int f : thenBy) {
        if (f != 0) appendField(layout, data, r * length, f);
      }
    }
    if (info.fieldFolded) {
      for (char& c : bytes_) c = foldUpper(c);
    }
  }

  size_t width() const { return width_; }

  static size_t widthOf(const Layout& layout, const SortKeyInfo& info) {
    size_t width = static_cast<size_t>(layout.fieldWidths[info.fieldSearched]);
    for (int f : layout.thenBy[keyNumber(info.key)]) {
      if (f != 0) width += static_cast<size_t>(layout.fieldWidths[f]);
    }
    return width;
  }
  // Record `n`'s field (1-based).
  std::string_view field(int n) const {
    return std::string_view(bytes_).substr(static_cast<size_t>(n - 1) * width_, width_);
  }
  // Byte `at` of record `n`'s field, as an unsigned number.
  unsigned char byteOf(int n, size_t at) const {
    return static_cast<unsigned char>(bytes_[static_cast<size_t>(n - 1) * width_ + at]);
  }

 private:
  void appendField(const Layout& layout, std::string_view data, size_t record, int field) {
    bytes_.append(data.substr(record + static_cast<size_t>(layout.fieldOffsets[field]),
                              static_cast<size_t>(layout.fieldWidths[field])));
  }

  size_t width_;
  std::string bytes_;
};

// Record numbers (1-based) in the key's order. A radix sort: one stable
// pass per byte of the field, from its last byte to its first, orders the
// fields byte by byte as unsigned numbers, as the door's early stop
// compares them, and keeps ties in record order. The bytes are counted for
// every place in one sweep first; a place where every record has the same
// byte (the spaces that fill out most fields) needs no pass.
std::vector<int> sortedRecordNumbers(const KeyFields& fields, size_t count) {
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 1);
  const size_t width = fields.width();
  std::vector<std::array<size_t, 257>> starts(width);
  for (size_t n = 1; n <= count; ++n) {
    for (size_t at = 0; at < width; ++at) ++starts[at][fields.byteOf(static_cast<int>(n), at) + 1];
  }
  std::vector<int> sorted(count);
  for (size_t at = width; at-- > 0;) {
    std::array<size_t, 257>& place = starts[at];
    if (std::find(place.begin(), place.end(), count) != place.end()) continue;
    for (size_t b = 1; b < place.size(); ++b) place[b] += place[b - 1];
    for (int record : order) sorted[place[fields.byteOf(record, at)]++] = record;
    order.swap(sorted);
  }
  return order;
}

// `n` in decimal, appended without snprintf, which once cost a tenth of a
// build.
void appendNumber(std::string& out, int n) {
  char digits[16];
  out.append(digits, std::to_chars(std::begin(digits), std::end(digits), n).ptr);
}

// `n` right-aligned in `width` characters ("%4d"), appended; a number wider
// than that keeps its first `width` digits.
void appendRightAligned(std::string& out, int n, size_t width) {
  char digits[16];
  const size_t length =
      static_cast<size_t>(std::to_chars(std::begin(digits), std::end(digits), n).ptr - digits);
  if (length < width) out.append(width - length, ' ');
  out.append(digits, std::min(length, width));
}

// Each record number right-aligned in its entry's bytes, as "  12".
std::string positionFile(const std::vector<int>& order, size_t entryLength) {
  std::string out;
  out.reserve(order.size() * entryLength);
  for (int n : order) appendRightAligned(out, n, entryLength);
  return out;
}

// One line per group: the key part as the search compares it and the
// group's first position. A group is a run of equal key parts, which the
// sort made contiguous.
std::string groupFile(size_t keyPartLength, const KeyFields& fields,
                      const std::vector<int>& order) {
  std::string out;
  std::string_view previous;
  for (size_t p = 0; p < order.size(); ++p) {
    const std::string_view part = fields.field(order[p]).substr(0, keyPartLength);
    if (p > 0 && part == previous) continue;
    out.append(part);
    appendNumber(out, static_cast<int>(p + 1));
    out.append("\r\n");
    previous = part;
  }
  return out;
}

}  // namespace

std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records,
                                             const Layout& layout) {
  std::vector<DatabaseFile> files;
  std::string data;
  data.reserve(records.size() * static_cast<size_t>(layout.recordLength));
  for (const std::string& r : records) data += r;
  const size_t entryLength = static_cast<size_t>(layout.positionEntryLength);
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    const SortKeyInfo& info = sortKeyInfo(key);
    const KeyFields fields(layout, info, data, records.size());
    std::vector<int> order = sortedRecordNumbers(fields, records.size());
    files.push_back({layout.positionFileName(key), positionFile(order, entryLength)});
    files.push_back({layout.groupFileName(key),
                     groupFile(static_cast<size_t>(layout.keyPartLength(key)), fields, order)});
  }
  files.insert(files.begin(), {std::string(layout.dataFileName), std::move(data)});
  return files;
}

}  // namespace hrmd::quillbrn
