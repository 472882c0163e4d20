#include "nodedb/key_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "host/operation_failed.h"
#include "nodedb/run_scan.h"

namespace hrmd {

namespace {

// The records the selection reads at once at most: about 64 KiB, as the
// scan's blocks.
int blockRecordsOf(const Layout& layout) {
  return kScanBlockRecords * kClassicLayout.recordLength / layout.recordLength;
}

// Records between two matches that are read with them rather than apart:
// at most this many bytes of them, since one more read costs about what
// copying twelve kilobytes does (a read of a record from the page cache
// about 1.5 us where it was measured, a copy about 8.6 GB/s).
constexpr int kLongestBridgeBytes = 12288;

// Thrown inside the selection when what it reads does not let it select
// on its own: the run is out of the key's order, or a record cannot be
// read. The scan of the whole run then answers.
struct CannotSelect {};

// How a record's key field stands to the text in the key's order, as the
// builder sorted the field (folded where the key folds it, byte by byte as
// unsigned numbers): below it, beginning with it, or after it. Only the
// text's length of the field takes part.
class FieldOrder {
 public:
  FieldOrder(const Layout& layout, SortKey key, std::string_view text)
      : offset_(layout.fieldOffsets[sortKeyInfo(key).fieldSearched]),
        width_(layout.fieldWidths[sortKeyInfo(key).fieldSearched]),
        folded_(sortKeyInfo(key).fieldFolded),
        text_(text) {}

  // The record's whole key field as the key's order has it (folded where
  // the key folds it), into `out`.
  void fieldOf(const char* record, std::string& out) const {
    out.assign(record + offset_, static_cast<size_t>(width_));
    if (folded_) {
      for (char& c : out) c = foldUpper(c);
    }
  }

  // < 0, 0 or > 0.
  int compare(const char* record) const {
    const char* field = record + offset_;
    for (size_t i = 0; i < text_.size(); ++i) {
      const auto c = static_cast<unsigned char>(folded_ ? foldUpper(field[i]) : field[i]);
      const auto t = static_cast<unsigned char>(text_[i]);
      if (c != t) return c < t ? -1 : 1;
    }
    return 0;
  }

 private:
  int offset_;
  int width_;
  bool folded_;
  std::string_view text_;
};

// The selection of a run in the key's order: a binary search for where the
// matches begin and end, then the matches read and each checked. The
// records the binary search reads are checked against each other, in the
// order of their positions: a field after the next one's is a run out of
// order.
class OrderedSelection {
 public:
  OrderedSelection(NodeDatabase& database, SortKey key, std::string_view text,
                   const KeyRange& range, const IndexBuffer& buffer)
      : database_(database),
        layout_(database.layout()),
        order_(layout_, key, text),
        range_(range),
        buffer_(buffer),
        block_(static_cast<size_t>(blockRecordsOf(layout_)) *
               static_cast<size_t>(layout_.recordLength)) {}

  // The positions [begin, end) of the matches. Throws CannotSelect.
  void find(int& begin, int& end) {
    // Where the matches begin: the first position not below the text. The
    // first position found after the text bounds the second search.
    int lo = range_.first;
    int hi = range_.last + 1;
    int after = hi;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      const int c = compareAt(mid);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
        if (c > 0) after = mid;
      }
    }
    begin = lo;
    // Where they end: the first position after the text.
    hi = after;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      const int c = compareAt(mid);
      // Below the text past where the matches begin: out of order.
      if (c < 0) throw CannotSelect{};
      if (c == 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    end = lo;
    // The records read, in the order of their positions: each field no
    // earlier than the one before it.
    std::sort(probes_.begin(), probes_.end(),
              [](const Probe& a, const Probe& b) { return a.position < b.position; });
    for (size_t i = 1; i < probes_.size(); ++i) {
      if (probes_[i].field < probes_[i - 1].field) throw CannotSelect{};
    }
  }

  // Reads the records of positions [begin, end) and checks that each
  // begins with the text. They are read in the data file's order, each
  // stretch of neighbouring matches in one read, within one block, the
  // records of a short gap between two matches read with them.
  // Throws CannotSelect.
  void check(int begin, int end) {
    const int count = database_.recordCount();
    std::vector<uint64_t> wanted(static_cast<size_t>(count) / 64 + 1, 0);
    for (int p = begin; p < end; ++p) {
      const auto n = static_cast<size_t>(recordAt(p));
      wanted[n / 64] |= uint64_t{1} << (n % 64);
    }
    const int bridge = kLongestBridgeBytes / layout_.recordLength;
    const int blockRecords = blockRecordsOf(layout_);
    int first = 0;
    int last = 0;
    forEachWanted(wanted, [&](int n) {
      if (first != 0 && n - last - 1 <= bridge && n - first < blockRecords) {
        last = n;
        return;
      }
      if (first != 0) checkStretch(wanted, first, last);
      first = last = n;
    });
    if (first != 0) checkStretch(wanted, first, last);
  }

 private:
  // The record number at position p, one the database holds.
  int recordAt(int p) const {
    const int n = buffer_.at(p);
    if (n < 1 || n > database_.recordCount()) throw CannotSelect{};
    return n;
  }

  int compareAt(int p) {
    readStretch(recordAt(p), recordAt(p));
    probes_.push_back({p, {}});
    order_.fieldOf(block_.data(), probes_.back().field);
    return order_.compare(block_.data());
  }

  // Calls `take` with each record number `wanted` holds, in rising order.
  template <typename Take>
  static void forEachWanted(const std::vector<uint64_t>& wanted, Take take) {
    for (size_t w = 0; w < wanted.size(); ++w) {
      for (uint64_t bits = wanted[w]; bits != 0; bits &= bits - 1) {
        take(static_cast<int>(64 * w + static_cast<size_t>(std::countr_zero(bits))));
      }
    }
  }

  // Reads records first to last and checks each one wanted.
  void checkStretch(const std::vector<uint64_t>& wanted, int first, int last) {
    readStretch(first, last);
    for (int n = first; n <= last; ++n) {
      const auto bit = static_cast<size_t>(n);
      if ((wanted[bit / 64] >> (bit % 64) & 1) == 0) continue;
      const char* record = block_.data() + static_cast<size_t>(n - first) *
                                               static_cast<size_t>(layout_.recordLength);
      if (order_.compare(record) != 0) throw CannotSelect{};
    }
  }

  // Records first to last into the block, each whole.
  void readStretch(int first, int last) {
    const int count = last - first + 1;
    int got = 0;
    try {
      got = database_.readRecords(first, count, block_.data());
    } catch (const OperationFailed&) {
      throw CannotSelect{};
    }
    if (got < count) throw CannotSelect{};
  }

  NodeDatabase& database_;
  const Layout& layout_;
  FieldOrder order_;
  const KeyRange& range_;
  const IndexBuffer& buffer_;
  std::vector<char> block_;
  // The records the binary search read: by position, once it is done.
  struct Probe {
    int position;
    std::string field;
  };
  std::vector<Probe> probes_;
};

// Whether the group of `text` is one whole field value, the text being
// as long (a wide Net or Node search for a number, a classic one for three
// digits): its run is its matches, and no binary search is needed.
bool isWholeValue(const Layout& layout, SortKey key, std::string_view text) {
  const int keyPart = layout.keyPartLength(key);
  return keyPart > 1 && static_cast<int>(text.size()) == keyPart;
}

// Whether the scan of the whole run costs no more than the binary search
// would: its reads are the blocks of the data file the run's records lie
// in, one each, where the binary search reads about two records for each
// halving of the run before it reads a single match.
bool scanCostsLess(const NodeDatabase& database, SortKey key, std::string_view text,
                   const KeyRange& range, const IndexBuffer& buffer) {
  const Layout& layout = database.layout();
  if (isWholeValue(layout, key, text)) return false;
  const int length = range.last - range.first + 1;
  const int probes = 2 * std::bit_width(static_cast<unsigned>(length)) + 2;
  const int blockRecords = blockRecordsOf(layout);
  const int count = database.recordCount();
  // Never more blocks than the run has records, nor than the file has.
  if (length <= probes || (count + blockRecords - 1) / blockRecords <= probes) return true;
  std::vector<uint64_t> blocks(static_cast<size_t>(count / blockRecords) / 64 + 1, 0);
  int touched = 0;
  for (int p = range.first; p <= range.last && touched <= probes; ++p) {
    const int n = buffer.at(p);
    if (n < 1 || n > count) return false;  // the binary search meets it, and scans
    const auto block = static_cast<size_t>((n - 1) / blockRecords);
    const uint64_t bit = uint64_t{1} << (block % 64);
    if ((blocks[block / 64] & bit) == 0) ++touched;
    blocks[block / 64] |= bit;
  }
  return touched <= probes;
}

}  // namespace

KeySearch::KeySearch(NodeDatabase& database, SortKey key, std::string_view text,
                     IndexBuffer& buffer, Reading reading)
    : database_(database), key_(key), text_(text), buffer_(buffer), reading_(reading) {
  buffer_.sizeFor(database.layout(), database.recordCount());
}

void KeySearch::findRange() {
  range_ =
      findKeyRange(database_.files(), database_.layout(), key_, text_, database_.recordCount());
}

void KeySearch::loadRun() {
  loadIndexRange(database_.files(), database_.layout(), key_, range_, buffer_);
}

void KeySearch::select(std::vector<int>& matches) {
  metDisorder_ = false;
  matches.clear();
  if (!range_.found || range_.last < range_.first) return;
  const bool inOrder =
      reading_ == Reading::kInOrder || !scanCostsLess(database_, key_, text_, range_, buffer_);
  if (inOrder && selectInOrder(matches)) return;
  metDisorder_ = inOrder;
  scanRun(database_, key_, text_, range_, buffer_, matches);
}

void KeySearch::run(std::vector<int>& matches) {
  matches.clear();
  findRange();
  if (!found()) return;
  loadRun();
  select(matches);
}

bool KeySearch::selectInOrder(std::vector<int>& matches) {
  const Layout& layout = database_.layout();
  if (!database_.isOpen()) return false;
  // A field cannot begin with a text longer than itself.
  const int width = layout.fieldWidths[sortKeyInfo(key_).fieldSearched];
  if (text_.size() > static_cast<size_t>(width)) return true;
  try {
    OrderedSelection selection(database_, key_, text_, range_, buffer_);
    // A group of one whole field value, the text as long, is its matches.
    int begin = range_.first;
    int end = range_.last + 1;
    if (!isWholeValue(layout, key_, text_)) selection.find(begin, end);
    selection.check(begin, end);
    end = std::min(end, begin + layout.recordCapacity);
    for (int p = begin; p < end; ++p) matches.push_back(buffer_.at(p));
  } catch (const CannotSelect&) {
    matches.clear();
    return false;
  }
  return true;
}

}  // namespace hrmd
