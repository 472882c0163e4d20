#include "nodedb/run_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/operation_failed.h"

namespace hrmd {

namespace {

// What the scan knows of one record number, one byte each. A record whose
// read failed holds its failure number instead, so the walk can fail with
// it at the very position where reading it record by record would have.
// Not a character type, so that storing one does not make the compiler
// read everything else again.
enum class Verdict : uint8_t {
  kUnneeded,     // not in the run
  kNeeded,       // in the run, not read yet
  kMatches,      // its field begins with the text
  kDiffers,      // it does not, and is not past the text
  kPastTheText,  // the early stop: the walk ends at it
};
// Every failure number is above the verdicts and fits their byte.
static_assert(kFileNotFound > static_cast<int>(Verdict::kPastTheText) &&
              kPathNotFound <= UINT8_MAX);
constexpr Verdict failedWith(int16_t errorNumber) {
  return static_cast<Verdict>(errorNumber);
}
constexpr Verdict kReadShort = failedWith(kInputPastEnd);

// The text a field must begin with, in words of eight bytes, so that a
// field is compared, and folded, eight bytes at a time: byte by byte, the
// comparison was most of the scan's time, since where two fields first
// differ changes from record to record and the processor cannot foresee
// the branch.
class FieldPrefix {
 public:
  // Bytes a comparison may read from the start of a field.
  static constexpr size_t kReach = 56;

  FieldPrefix(std::string_view text, int fieldWidth, bool folded)
      : folded_(folded),
        // A field cannot begin with a text longer than itself.
        possible_(text.size() <= static_cast<size_t>(fieldWidth)),
        words_(possible_ ? (text.size() + 7) / 8 : 0) {
    char bytes[kReach] = {};
    char mask[kReach] = {};
    for (size_t i = 0; i < 8 * words_ && i < text.size(); ++i) {
      bytes[i] = text[i];
      mask[i] = static_cast<char>(0xFF);
    }
    std::memcpy(text_, bytes, kReach);
    std::memcpy(mask_, mask, kReach);
  }

  // Whether the field at `field` begins with the text. REQUIRES: kReach
  // bytes readable from `field`.
  bool begins(const char* field) const {
    if (!possible_) return false;
    uint64_t differs = 0;
    for (size_t w = 0; w < words_; ++w) {
      uint64_t word;
      std::memcpy(&word, field + 8 * w, 8);
      if (folded_) word = foldWord(word);
      differs |= (word ^ text_[w]) & mask_[w];
    }
    return differs == 0;
  }

 private:
  // foldUpper on each of the eight bytes: 'a' to 'z' lose their 0x20 bit.
  // Each byte's low seven bits plus a constant sets its top bit exactly when
  // they reach 'a' (or pass 'z'), with no carry into the next byte; bytes
  // with the top bit set are no letters.
  static uint64_t foldWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTops = 0x8080808080808080u;
    const uint64_t low = word & ~kTops;
    const uint64_t fromA = low + (0x80 - 'a') * kOnes;
    const uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;
    const uint64_t letters = fromA & ~pastZ & ~word & kTops;
    return word ^ (letters >> 2);
  }

  bool folded_;
  bool possible_;
  size_t words_;
  uint64_t text_[kReach / 8];
  uint64_t mask_[kReach / 8];
};
static_assert(*std::max_element(kClassicLayout.fieldWidths.begin(),
                                kClassicLayout.fieldWidths.end()) <=
                  static_cast<int>(FieldPrefix::kReach) &&
              *std::max_element(kWideLayout.fieldWidths.begin(), kWideLayout.fieldWidths.end()) <=
                  static_cast<int>(FieldPrefix::kReach));

// The early stop: the run is in the key's order, so once a field begins
// with a later character than the text, no later record can match.
bool pastTheText(const char* field, std::string_view text, bool folded) {
  if (text.empty()) return false;
  const char first = folded ? foldUpper(field[0]) : field[0];
  return static_cast<unsigned char>(first) > static_cast<unsigned char>(text[0]);
}

// Records of a block of about 64 KiB: kScanBlockRecords classic ones.
int blockRecordsOf(const Layout& layout) {
  return kScanBlockRecords * kClassicLayout.recordLength / layout.recordLength;
}

// The scan of one run: the verdicts by record number, filled a block at a
// time, and the walk over them.
class RunScan {
 public:
  RunScan(NodeDatabase& database, SortKey key, std::string_view text)
      : database_(database),
        layout_(database.layout()),
        info_(sortKeyInfo(key)),
        text_(text),
        prefix_(text, layout_.fieldWidths[info_.fieldSearched], info_.fieldFolded),
        verdicts_(static_cast<size_t>(database.recordCount()) + 1, Verdict::kUnneeded) {}

  // Marks the records of the run as needed, up to the first record number
  // the walk fails on anyway.
  void markRun(const KeyRange& range, const IndexBuffer& buffer) {
    const int count = database_.recordCount();
    for (int p = range.first; p <= range.last; ++p) {
      const int n = buffer.at(p);
      if (n < 1 || n > count) break;
      verdicts_[n] = Verdict::kNeeded;
    }
  }

  // Reads, in file order, each block holding a needed record: only the
  // stretch from its first needed record to its last.
  void readNeeded() {
    const int count = database_.recordCount();
    // The slack lets the comparison of the last record's field read on.
    const int blockRecords = blockRecordsOf(layout_);
    std::vector<char> block(static_cast<size_t>(std::min(count, blockRecords)) *
                                static_cast<size_t>(layout_.recordLength) +
                            FieldPrefix::kReach);
    for (int start = 1; start <= count; start += blockRecords) {
      const int end = std::min(count, start + blockRecords - 1);
      int lo = start;
      while (lo <= end && verdicts_[lo] != Verdict::kNeeded) ++lo;
      if (lo > end) continue;
      int hi = end;
      while (verdicts_[hi] != Verdict::kNeeded) --hi;
      readStretch(lo, hi, block.data());
    }
  }

  // Walks the run in its order and fills `matches`; throws the failure of
  // the first record it reaches that could not be read.
  void walk(const KeyRange& range, const IndexBuffer& buffer, std::vector<int>& matches) const {
    const int count = database_.recordCount();
    for (int p = range.first; p <= range.last; ++p) {
      const int n = buffer.at(p);
      if (n < 1 || n > count) throw OperationFailed(kBadRecordNumber);
      const Verdict verdict = verdicts_[n];
      if (verdict > Verdict::kPastTheText) throw OperationFailed(static_cast<int16_t>(verdict));
      if (verdict == Verdict::kPastTheText) break;
      if (verdict != Verdict::kMatches) continue;
      matches.push_back(n);
      if (matches.size() >= static_cast<size_t>(layout_.recordCapacity)) break;
    }
  }

 private:
  void readStretch(int lo, int hi, char* block) {
    int got = 0;
    try {
      got = database_.readRecords(lo, hi - lo + 1, block);
    } catch (const OperationFailed&) {
      // Some part of the stretch would not read; record by record, as the
      // walk would have read them, tells which records fail and how.
      readOneByOne(lo, hi, block);
      return;
    }
    for (int n = lo; n <= hi; ++n) {
      if (verdicts_[n] != Verdict::kNeeded) continue;
      // Past the end the file holds now: each of these reads would have
      // come up short.
      verdicts_[n] = n - lo < got
                         ? judge(block + static_cast<size_t>(n - lo) * layout_.recordLength)
                         : kReadShort;
    }
  }

  void readOneByOne(int lo, int hi, char* record) {
    for (int n = lo; n <= hi; ++n) {
      if (verdicts_[n] != Verdict::kNeeded) continue;
      try {
        verdicts_[n] = database_.readRecords(n, 1, record) == 1 ? judge(record) : kReadShort;
      } catch (const OperationFailed& failure) {
        verdicts_[n] = failedWith(failure.errorNumber());
      }
    }
  }

  Verdict judge(const char* record) const {
    const char* field = record + layout_.fieldOffsets[info_.fieldSearched];
    if (info_.earlyStop && pastTheText(field, text_, info_.fieldFolded))
      return Verdict::kPastTheText;
    return prefix_.begins(field) ? Verdict::kMatches : Verdict::kDiffers;
  }

  NodeDatabase& database_;
  const Layout& layout_;
  const SortKeyInfo& info_;
  std::string_view text_;
  FieldPrefix prefix_;
  std::vector<Verdict> verdicts_;
};

}  // namespace

void scanRun(NodeDatabase& database, SortKey key, std::string_view text, const KeyRange& range,
             const IndexBuffer& buffer, std::vector<int>& matches) {
  matches.clear();
  if (!range.found || range.last < range.first) return;
  // The first record read of the walk would fail so, before anything else.
  if (!database.isOpen()) throw OperationFailed(kBadFileMode);
  RunScan scan(database, key, text);
  scan.markRun(range, buffer);
  scan.readNeeded();
  scan.walk(range, buffer, matches);
}

}  // namespace hrmd
