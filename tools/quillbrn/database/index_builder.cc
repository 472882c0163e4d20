#include "quillbrn/database/index_builder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "quillbrn/database/key_order.h"

namespace hrmd::quillbrn {

namespace {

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

// The entries of record numbers 1 to `count`, each right-aligned in its
// entry's bytes ("  12"), one after the other, with room for an
// eight-byte load after the last.
std::string numberEntries(size_t count, size_t entryLength) {
  std::string out(count * entryLength + sizeof(uint64_t), ' ');
  char* entry = out.data();
  for (size_t r = 1; r <= count; ++r) {
    char* at = entry + entryLength;
    auto rest = static_cast<unsigned>(r);
    do {
      *--at = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0 && at != entry);
    if (rest != 0) {  // too wide for the entry: its first digits
      std::string wider;
      appendRightAligned(wider, static_cast<int>(r), entryLength);
      std::copy(wider.begin(), wider.end(), entry);
    }
    entry += entryLength;
  }
  return out;
}

// The position file: each record's entry of `numbers` (numberEntries) in
// `order`. Entries of at most eight bytes are copied eight bytes at a
// time, each copy's spill overwritten by the next entry.
std::string positionFile(const std::vector<int>& order, const std::string& numbers,
                         size_t entryLength) {
  std::string out(order.size() * entryLength, ' ');
  for (size_t p = 0; p < order.size(); ++p) {
    const char* from = numbers.data() + static_cast<size_t>(order[p] - 1) * entryLength;
    char* to = out.data() + p * entryLength;
    if (entryLength <= sizeof(uint64_t) && p + 1 < order.size()) {
      std::memcpy(to, from, sizeof(uint64_t));
    } else {
      std::memcpy(to, from, entryLength);
    }
  }
  return out;
}

// The key part of a group line is at most eight bytes: one byte, or the
// whole net or node field.
static_assert(kClassicLayout.fieldWidths[1] <= 8 && kClassicLayout.fieldWidths[2] <= 8);
static_assert(kWideLayout.fieldWidths[1] <= 8 && kWideLayout.fieldWidths[2] <= 8);

// One line per group: the key part as the search compares it and the
// group's first position. A group is a run of equal key parts, which the
// sort made contiguous; the key part is the first `partLength` bytes of the
// key text, which the sort's leads hold.
std::string groupFile(size_t partLength, const std::vector<uint64_t>& leads) {
  const unsigned shift = 8 * static_cast<unsigned>(sizeof(uint64_t) - partLength);
  std::string out;
  for (size_t p = 0; p < leads.size(); ++p) {
    const uint64_t part = leads[p] >> shift;
    if (p > 0 && part == leads[p - 1] >> shift) continue;
    for (size_t i = partLength; i-- > 0;) out.push_back(static_cast<char>(part >> (8 * i)));
    appendNumber(out, static_cast<int>(p + 1));
    out.append("\r\n");
  }
  return out;
}

}  // namespace

std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records,
                                             const Layout& layout) {
  std::string data;
  data.reserve(records.size() * static_cast<size_t>(layout.recordLength));
  for (const std::string& r : records) data += r;
  return buildDatabaseFiles(std::move(data), layout);
}

std::vector<DatabaseFile> buildDatabaseFiles(std::string data, const Layout& layout) {
  std::vector<DatabaseFile> files;
  const size_t entryLength = static_cast<size_t>(layout.positionEntryLength);
  KeyOrder keyOrder(data, layout);
  const std::string numbers =
      numberEntries(data.size() / static_cast<size_t>(layout.recordLength), entryLength);
  std::vector<int> order;
  std::vector<uint64_t> leads;
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    keyOrder.sort(key, order, leads);
    files.push_back({layout.positionFileName(key), positionFile(order, numbers, entryLength)});
    files.push_back({layout.groupFileName(key),
                     groupFile(static_cast<size_t>(layout.keyPartLength(key)), leads)});
  }
  files.insert(files.begin(), {std::string(layout.dataFileName), std::move(data)});
  return files;
}

}  // namespace hrmd::quillbrn
