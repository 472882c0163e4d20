#include "quillbrn/index_builder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <numeric>
#include <string_view>

#include "text/case_folding.h"

namespace hrmd::quillbrn {

namespace {

// The data file's bytes and the same folded to upper case, side by side:
// every field is taken as a view of one or the other, so no string is made
// per record or per comparison.
struct RecordTexts {
  std::string_view data;
  std::string folded;

  // The key's field of record `n` (1-based) as the door's search compares it.
  std::string_view comparedField(const SortKeyInfo& info, int n) const {
    const std::string_view from = info.fieldFolded ? std::string_view(folded) : data;
    return from.substr(static_cast<size_t>(n - 1) * kRecordLength +
                           static_cast<size_t>(kFieldOffsets[info.fieldSearched]),
                       static_cast<size_t>(kFieldWidths[info.fieldSearched]));
  }
};

// Record numbers (1-based) in the key's order. A radix sort: one stable
// pass per byte of the field, from its last byte to its first, orders the
// fields byte by byte as unsigned numbers, as the door's early stop
// compares them, and keeps ties in record order. A byte that is the same in
// every record (the spaces that fill out most fields) needs no pass.
std::vector<int> sortedRecordNumbers(const SortKeyInfo& info, const RecordTexts& texts,
                                     size_t count) {
  if (count == 0) return {};
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 1);
  std::vector<int> sorted(count);
  const size_t width = static_cast<size_t>(kFieldWidths[info.fieldSearched]);
  // Byte `at` of record r's field is fields[(r - 1) * kRecordLength + at].
  const auto* fields = reinterpret_cast<const unsigned char*>(texts.comparedField(info, 1).data());
  auto byteOf = [&](int record, size_t at) {
    return fields[static_cast<size_t>(record - 1) * kRecordLength + at];
  };
  for (size_t at = width; at-- > 0;) {
    std::array<size_t, 257> starts{};
    for (size_t n = 1; n <= count; ++n) ++starts[byteOf(static_cast<int>(n), at) + 1];
    if (std::find(starts.begin(), starts.end(), count) != starts.end()) continue;
    for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    for (int record : order) sorted[starts[byteOf(record, at)]++] = record;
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

// Each record number right-aligned in its four bytes, as "  12".
std::string positionFile(const std::vector<int>& order) {
  std::string out;
  out.reserve(order.size() * 4);
  for (int n : order) appendRightAligned(out, n, 4);
  return out;
}

// One line per group: the key part as the search compares it and the
// group's first position. A group is a run of equal key parts, which the
// sort made contiguous.
std::string groupFile(const SortKeyInfo& info, const RecordTexts& texts,
                      const std::vector<int>& order) {
  const size_t keyPartLength = static_cast<size_t>(info.keyPartLength);
  std::string out;
  std::string_view previous;
  for (size_t p = 0; p < order.size(); ++p) {
    const std::string_view part = texts.comparedField(info, order[p]).substr(0, keyPartLength);
    if (p > 0 && part == previous) continue;
    out.append(part);
    appendNumber(out, static_cast<int>(p + 1));
    out.append("\r\n");
    previous = part;
  }
  return out;
}

}  // namespace

std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records) {
  std::vector<DatabaseFile> files;
  // Reserved, so the views of the data file's bytes stay where they are.
  files.reserve(1 + 2 * kKeyCount);
  std::string data;
  data.reserve(records.size() * kRecordLength);
  for (const std::string& r : records) data += r;
  files.push_back({kDataFileName, std::move(data)});
  RecordTexts texts{files.front().contents, foldUpper(files.front().contents)};
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    const SortKeyInfo& info = sortKeyInfo(key);
    std::vector<int> order = sortedRecordNumbers(info, texts, records.size());
    files.push_back({positionFileName(key), positionFile(order)});
    files.push_back({groupFileName(key), groupFile(info, texts, order)});
  }
  return files;
}

}  // namespace hrmd::quillbrn
