#include "quillbrn/database/index_builder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string_view>
#include <utility>

#include "text/case_folding.h"

namespace hrmd::quillbrn {

namespace {

// One key's field of every record, as the door's search compares it
// (folded to upper case for the keys whose field folds), read in place
// from the data file's bytes and folded as it is read: no text is made
// per key, record or comparison. A record's key text is its key's field, then the fields that break
// its ties (thenBy); the sort orders the whole text, the group file reads only the key's own field
// at its start.
class KeyFields {
 public:
  KeyFields(const Layout& layout, const SortKeyInfo& info, std::string_view data)
      : bytes_(data),
        folded_(info.fieldFolded),
        recordLength_(static_cast<size_t>(layout.recordLength)),
        fieldOffset_(static_cast<size_t>(layout.fieldOffsets[info.fieldSearched])) {
    addPlaces(layout, info.fieldSearched);
    for (int f : layout.thenBy[keyNumber(info.key)]) {
      if (f != 0) addPlaces(layout, f);
    }
  }

  size_t width() const { return places_.size(); }
  // The first `length` bytes of record `n`'s field (1-based), as the key
  // compares them, into `part`.
  void keyPart(int n, size_t length, std::string& part) const {
    part.assign(bytes_.substr(static_cast<size_t>(n - 1) * recordLength_ + fieldOffset_, length));
    if (folded_) {
      for (char& c : part) c = foldUpper(c);
    }
  }
  // Byte `at` of record `n`'s key text, as an unsigned number.
  unsigned char byteOf(int n, size_t at) const {
    const char c = bytes_[static_cast<size_t>(n - 1) * recordLength_ + places_[at]];
    return static_cast<unsigned char>(folded_ ? foldUpper(c) : c);
  }
  // The first `length` bytes (at most eight) of record `n`'s key text as
  // one number, the first byte highest, zeros after `length`.
  uint64_t lead(int n, size_t length) const {
    const char* bytes = record(n);
    uint64_t lead = 0;
    for (size_t at = 0; at < length; ++at) {
      const char c = bytes[places_[at]];
      lead = lead << 8 | static_cast<unsigned char>(folded_ ? foldUpper(c) : c);
    }
    return length == 0 ? 0 : lead << (8 * (sizeof lead - length));
  }
  // The first byte at or after `at` where records `a` and `b`'s key texts
  // differ; width() when they agree to the end.
  size_t firstDifference(int a, int b, size_t at) const {
    const char* recordA = record(a);
    const char* recordB = record(b);
    for (const Segment& s : segments_) {
      if (s.start + s.width <= at) continue;
      const size_t from = std::max(at, s.start) - s.start;
      const size_t same =
          sameFoldedLength(recordA + s.offset + from, recordB + s.offset + from, s.width - from);
      if (same < s.width - from) return s.start + from + same;
    }
    return width();
  }
  // Whether record `a`'s key text is before record `b`'s, from byte `at` on.
  bool before(int a, int b, size_t at) const {
    const size_t d = firstDifference(a, b, at);
    return d < width() && byteOf(a, d) < byteOf(b, d);
  }

 private:
  // A field's bytes in the key text: where they start in it, where in a
  // record, and how many.
  struct Segment {
    size_t start;
    size_t offset;
    size_t width;
  };

  const char* record(int n) const {
    return bytes_.data() + static_cast<size_t>(n - 1) * recordLength_;
  }

  // How many leading bytes of p and q, `length` each, agree: eight at a
  // time, since most fields agree on a long run of filling spaces.
  static size_t sameLength(const char* p, const char* q, size_t length) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= length; i += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        if (x != y) return i + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
      }
    }
    for (; i < length; ++i) {
      if (p[i] != q[i]) return i;
    }
    return length;
  }

  // sameLength, where bytes that fold alike count as the same.
  size_t sameFoldedLength(const char* p, const char* q, size_t length) const {
    size_t same = sameLength(p, q, length);
    while (folded_ && same < length && foldUpper(p[same]) == foldUpper(q[same])) {
      ++same;
      same += sameLength(p + same, q + same, length - same);
    }
    return same;
  }

  // Where each byte of `field` lies in a record.
  void addPlaces(const Layout& layout, int field) {
    const auto offset = static_cast<uint32_t>(layout.fieldOffsets[field]);
    const auto fieldWidth = static_cast<size_t>(layout.fieldWidths[field]);
    segments_.push_back({places_.size(), offset, fieldWidth});
    for (size_t i = 0; i < fieldWidth; ++i) places_.push_back(offset + static_cast<uint32_t>(i));
  }

  std::string_view bytes_;
  bool folded_;
  size_t recordLength_;
  size_t fieldOffset_;
  std::vector<uint32_t> places_;
  std::vector<Segment> segments_;
};

// Runs this short are put in order by insertion, which costs less than a
// count of every byte value.
constexpr size_t kShortRun = 24;

// Puts [first, last), record numbers that agree on their key texts' bytes
// before `at`, in the order of the rest. A radix sort from the first byte
// on: each pass deals the run stably into one bucket per byte value, and
// only a bucket of more than one record goes on to the next byte, so a
// pass is made only where records still differ, never over the spaces that
// fill out a field past its last word. Every step is stable (the deal, and
// insertion, which moves a record only past greater ones), so ties keep
// their record order. `scratch` holds at least last - first numbers.
void sortRun(const KeyFields& fields, int* first, int* last, size_t at, int* scratch) {
  const size_t count = static_cast<size_t>(last - first);
  if (count < 2 || at == fields.width()) return;
  if (count <= kShortRun) {
    for (int* i = first + 1; i < last; ++i) {
      const int record = *i;
      int* j = i;
      for (; j > first && fields.before(record, *(j - 1), at); --j) *j = *(j - 1);
      *j = record;
    }
    return;
  }
  // The bytes every record of the run agrees on need no pass; a run that
  // agrees to the end is in record order already.
  size_t agreed = fields.width();
  for (const int* r = first + 1; r < last && agreed > at; ++r) {
    agreed = std::min(agreed, fields.firstDifference(*first, *r, at));
  }
  if (agreed == fields.width()) return;
  at = agreed;
  std::array<uint32_t, 256> ends{};
  for (const int* r = first; r < last; ++r) ++ends[fields.byteOf(*r, at)];
  uint32_t total = 0;
  for (uint32_t& end : ends) total = end += total;
  std::array<uint32_t, 256> starts;
  starts[0] = 0;
  std::copy(ends.begin(), ends.end() - 1, starts.begin() + 1);
  std::array<uint32_t, 256> next = starts;
  for (const int* r = first; r < last; ++r) scratch[next[fields.byteOf(*r, at)]++] = *r;
  std::copy(scratch, scratch + count, first);
  // Each bucket is sorted once the whole run is back in place, so each may
  // use the scratch from its start.
  for (size_t b = 0; b < 256; ++b) {
    if (ends[b] - starts[b] > 1)
      sortRun(fields, first + starts[b], first + ends[b], at + 1, scratch);
  }
}

// A record number with the first bytes of its key text as one number,
// the first byte highest, so that the numbers order as the bytes do.
struct Lead {
  uint64_t bytes;
  int record;
};

constexpr size_t kLeadLength = sizeof(uint64_t);

unsigned leadByte(const Lead& lead, size_t at) {
  return static_cast<unsigned>(lead.bytes >> (8 * (kLeadLength - 1 - at))) & 0xff;
}

// Record numbers (1-based) in the key's order: the key texts byte by byte
// as unsigned numbers, as the door's early stop compares them, ties in
// record order. The first eight bytes of every record are taken once into
// a number beside it and put in order by a radix sort on them, one stable
// pass a byte from the last (none where every record has the same byte),
// through numbers that lie side by side; only a run of records whose
// first bytes agree is then sorted by the rest of its key texts.
std::vector<int> sortedRecordNumbers(const KeyFields& fields, size_t count) {
  if (count == 0) return {};
  const size_t leadLength = std::min(kLeadLength, fields.width());
  std::vector<Lead> leads(count);
  std::array<std::array<uint32_t, 256>, kLeadLength> counts{};
  for (size_t r = 0; r < count; ++r) {
    const int record = static_cast<int>(r + 1);
    leads[r] = {fields.lead(record, leadLength), record};
    for (size_t at = 0; at < leadLength; ++at) ++counts[at][leadByte(leads[r], at)];
  }
  std::vector<Lead> dealt(count);
  for (size_t at = leadLength; at-- > 0;) {
    std::array<uint32_t, 256>& place = counts[at];
    if (place[leadByte(leads[0], at)] == count) continue;
    uint32_t start = 0;
    for (uint32_t& n : place) start += std::exchange(n, start);
    for (const Lead& lead : leads) dealt[place[leadByte(lead, at)]++] = lead;
    leads.swap(dealt);
  }
  std::vector<int> order(count);
  for (size_t p = 0; p < count; ++p) order[p] = leads[p].record;
  if (fields.width() == leadLength) return order;
  std::vector<int> scratch;
  for (size_t p = 0; p < count;) {
    size_t end = p + 1;
    while (end < count && leads[end].bytes == leads[p].bytes) ++end;
    if (end - p > 1) {
      scratch.resize(end - p);
      sortRun(fields, order.data() + p, order.data() + end, leadLength, scratch.data());
    }
    p = end;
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

// Each record number right-aligned in its entry's bytes, as "  12": the
// digits are written from the entry's end into the file's spaces.
std::string positionFile(const std::vector<int>& order, size_t entryLength) {
  std::string out(order.size() * entryLength, ' ');
  char* entry = out.data();
  for (int n : order) {
    char* at = entry + entryLength;
    auto rest = static_cast<unsigned>(n);
    do {
      *--at = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0 && at != entry);
    if (rest != 0) {  // too wide for the entry: its first digits
      std::string wider;
      appendRightAligned(wider, n, entryLength);
      std::copy(wider.begin(), wider.end(), entry);
    }
    entry += entryLength;
  }
  return out;
}

// One line per group: the key part as the search compares it and the
// group's first position. A group is a run of equal key parts, which the
// sort made contiguous.
std::string groupFile(size_t keyPartLength, const KeyFields& fields,
                      const std::vector<int>& order) {
  std::string out;
  std::string previous;
  std::string part;
  for (size_t p = 0; p < order.size(); ++p) {
    fields.keyPart(order[p], keyPartLength, part);
    if (p > 0 && part == previous) continue;
    out.append(part);
    appendNumber(out, static_cast<int>(p + 1));
    out.append("\r\n");
    previous.swap(part);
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
  const size_t count = data.size() / static_cast<size_t>(layout.recordLength);
  const size_t entryLength = static_cast<size_t>(layout.positionEntryLength);
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    const SortKeyInfo& info = sortKeyInfo(key);
    const KeyFields fields(layout, info, data);
    std::vector<int> order = sortedRecordNumbers(fields, count);
    files.push_back({layout.positionFileName(key), positionFile(order, entryLength)});
    files.push_back({layout.groupFileName(key),
                     groupFile(static_cast<size_t>(layout.keyPartLength(key)), fields, order)});
  }
  files.insert(files.begin(), {std::string(layout.dataFileName), std::move(data)});
  return files;
}

}  // namespace hrmd::quillbrn
