#include "nodedb/key_search.h"

#include <algorithm>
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
// copying a few kilobytes does, and in all no more records than half the
// matches, so that a search reads at most half as much again as its
// matches' bytes, its group's positions and its binary search's few
// records with them, and never twice as much.
constexpr int kLongestBridgeBytes = 4096;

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
// matches begin and end, then the matches read and each checked. Every
// record it reads is checked against the others read, in the order of
// their positions: a field after the next one's is a run out of order.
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
    std::sort(probes_.begin(), probes_.end(),
              [](const Probe& a, const Probe& b) { return a.position < b.position; });
  }

  // Reads the records of positions [begin, end) and checks that each
  // begins with the text, in stretches of neighbouring records. Throws
  // CannotSelect.
  void check(int begin, int end) {
    const int blockRecords = blockRecordsOf(layout_);
    long bridgeLeft = static_cast<long>(end - begin) / 2;  // records, in all
    const int longestBridge = kLongestBridgeBytes / layout_.recordLength;
    int p = begin;
    while (p < end) {
      // A stretch from the record at p: each next position's record after
      // the last one, with a short gap or none, within one block.
      const int first = recordAt(p);
      int last = first;
      int q = p + 1;
      for (; q < end; ++q) {
        const int n = recordAt(q);
        const int gap = n - last - 1;
        if (n <= last || gap > longestBridge || gap > bridgeLeft || n - first >= blockRecords) {
          break;
        }
        bridgeLeft -= gap;
        last = n;
      }
      readStretch(first, last);
      for (int s = p; s < q; ++s) {
        const char* record =
            block_.data() + static_cast<size_t>(buffer_.at(s) - first) * layout_.recordLength;
        if (order_.compare(record) != 0) throw CannotSelect{};
        passProbesBefore(s);
        order_.fieldOf(record, field_);
        inOrder(field_);
      }
      p = q;
    }
    passProbesBefore(range_.last + 1);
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

  // The field read next in the order of the positions: never before the
  // one read last.
  void inOrder(const std::string& field) {
    if (field < last_) throw CannotSelect{};
    last_ = field;
  }

  // Takes the fields of the probes before position `p` in turn.
  void passProbesBefore(int p) {
    for (; nextProbe_ < probes_.size() && probes_[nextProbe_].position < p; ++nextProbe_) {
      inOrder(probes_[nextProbe_].field);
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
  size_t nextProbe_ = 0;
  std::string last_;  // the field read last, in the order of the positions
  std::string field_;
};

}  // namespace

KeySearch::KeySearch(NodeDatabase& database, SortKey key, std::string_view text,
                     IndexBuffer& buffer)
    : database_(database), key_(key), text_(text), buffer_(buffer) {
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
  scanned_ = false;
  matches.clear();
  if (!range_.found || range_.last < range_.first) return;
  if (selectInOrder(matches)) return;
  scanned_ = true;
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
    int begin = 0;
    int end = 0;
    selection.find(begin, end);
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
