#include "quillbrn/database/index_builder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <utility>

#include "quillbrn/database/key_order.h"

namespace hrmd::quillbrn {

namespace {

// The bytes of a piece: large enough that a piece costs nothing to hand
// over, small beside a build.
constexpr size_t kPieceBytes = size_t{1} << 20;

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

// The key part of a group line is at most eight bytes: one byte, or the
// whole net or node field.
static_assert(kClassicLayout.fieldWidths[1] <= 8 && kClassicLayout.fieldWidths[2] <= 8);
static_assert(kWideLayout.fieldWidths[1] <= 8 && kWideLayout.fieldWidths[2] <= 8);

// One build's records and the sort of the key whose files are being made.
class Build {
 public:
  explicit Build(std::shared_ptr<const CompactRecords> records)
      : records_(std::move(records)), keyOrder_(*records_) {}

  const CompactRecords& records() const { return *records_; }

  // The data file: the records whole, a few thousand at a time.
  void dataFile(const std::function<void(std::string_view)>& append) const {
    const size_t perPiece = kPieceBytes / static_cast<size_t>(records_->layout().recordLength);
    std::string piece;
    for (size_t first = 0; first < records_->size(); first += perPiece) {
      piece.clear();
      records_->expandInto(first, std::min(perPiece, records_->size() - first), piece);
      append(piece);
    }
  }

  // The position file: each record's number, right-aligned in its entry
  // ("  12"), in the key's order.
  void positionFile(SortKey key, const std::function<void(std::string_view)>& append) {
    sortBy(key);
    const auto entryLength = static_cast<size_t>(records_->layout().positionEntryLength);
    std::string piece;
    piece.reserve(kPieceBytes + entryLength);
    for (int n : order_) {
      appendRightAligned(piece, n, entryLength);
      if (piece.size() >= kPieceBytes) {
        append(piece);
        piece.clear();
      }
    }
    if (!piece.empty()) append(piece);
  }

  // One line per group: the key part as the search compares it and the
  // group's first position. A group is a run of equal key parts, which the
  // sort made contiguous; the key part is the first bytes of the key text.
  void groupFile(SortKey key, const std::function<void(std::string_view)>& append) {
    sortBy(key);
    const auto partLength = static_cast<size_t>(records_->layout().keyPartLength(key));
    const unsigned shift = 8 * static_cast<unsigned>(sizeof(uint64_t) - partLength);
    std::string out;
    uint64_t last = 0;
    for (size_t p = 0; p < order_.size(); ++p) {
      const uint64_t part = keyOrder_.lead(order_[p]) >> shift;
      if (p > 0 && part == last) continue;
      last = part;
      for (size_t i = partLength; i-- > 0;) out.push_back(static_cast<char>(part >> (8 * i)));
      appendNumber(out, static_cast<int>(p + 1));
      out.append("\r\n");
    }
    append(out);
  }

 private:
  // The key's order, sorted once for its two files.
  void sortBy(SortKey key) {
    if (sorted_ == key) return;
    keyOrder_.sort(key, order_);
    sorted_ = key;
  }

  std::shared_ptr<const CompactRecords> records_;
  KeyOrder keyOrder_;
  std::vector<int> order_;
  std::optional<SortKey> sorted_;
};

std::vector<DatabaseFile> made(std::vector<DatabaseFile> files) {
  for (DatabaseFile& file : files) {
    file.contents = file.bytes();
    file.pieces = nullptr;
  }
  return files;
}

}  // namespace

std::string DatabaseFile::bytes() const {
  if (!pieces) return contents;
  std::string whole;
  pieces([&](std::string_view piece) { whole.append(piece); });
  return whole;
}

std::vector<DatabaseFile> databaseFiles(std::shared_ptr<const CompactRecords> records) {
  const Layout& layout = records->layout();
  auto build = std::make_shared<Build>(std::move(records));
  std::vector<DatabaseFile> files;
  files.push_back({std::string(layout.dataFileName), "",
                   [build](const auto& append) { build->dataFile(append); }});
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    files.push_back({layout.positionFileName(key), "",
                     [build, key](const auto& append) { build->positionFile(key, append); }});
    files.push_back({layout.groupFileName(key), "",
                     [build, key](const auto& append) { build->groupFile(key, append); }});
  }
  return files;
}

std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records,
                                             const Layout& layout) {
  auto compact = std::make_shared<CompactRecords>(layout);
  for (const std::string& r : records) compact->add(r);
  return made(databaseFiles(std::move(compact)));
}

std::vector<DatabaseFile> buildDatabaseFiles(std::string data, const Layout& layout) {
  auto compact = std::make_shared<CompactRecords>(layout);
  const auto length = static_cast<size_t>(layout.recordLength);
  for (size_t at = 0; at + length <= data.size(); at += length) {
    compact->add(std::string_view(data).substr(at, length));
  }
  return made(databaseFiles(std::move(compact)));
}

}  // namespace hrmd::quillbrn
