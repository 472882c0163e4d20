#include "nodedb/index_lookup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"

namespace hrmd {

namespace {

// The longest position entry of any layout.
constexpr int kLongestEntry = 8;
static_assert(kClassicLayout.positionEntryLength <= kLongestEntry &&
              kWideLayout.positionEntryLength <= kLongestEntry);
constexpr int kEntriesPerChunk = 4096;
// A well-formed group line is a key part (at most a wide NET or NODE
// line's five digits) and the digits of a position (at most six, a wide
// database's 999,999); anything past this many bytes of a line is damage
// and is not kept.
constexpr size_t kLongestGroupLine = 32;
static_assert(kWideLayout.fieldWidths[1] + kWideLayout.positionEntryLength <= kLongestGroupLine);

// An index file open for one lookup, read with positioned reads. It is
// closed on every way out, a throw included, so no lookup leaves a file open
// for the error trap's retry to trip over.
class IndexFile {
 public:
  IndexFile(DatabaseFiles& files, const std::string& name)
      : files_(files), fd_(openDatabaseFile(files, name.c_str())) {}
  ~IndexFile() { files_.close(fd_); }
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  int64_t length() { return fileLength(files_, fd_); }
  // Up to `count` bytes from `offset`, fewer where the file ends.
  size_t readAt(char* out, size_t count, int64_t offset) {
    return readFileAt(files_, fd_, out, count, static_cast<off_t>(offset));
  }

 private:
  DatabaseFiles& files_;
  int fd_;
};

// A group file read from its start a chunk at a time, a byte at a time.
class GroupReader {
 public:
  explicit GroupReader(IndexFile& file) : file_(file) {}
  // The next byte, or -1 at the end of the file.
  int next() {
    if (at_ == size_) {
      size_ = file_.readAt(chunk_, sizeof chunk_, offset_);
      offset_ += static_cast<int64_t>(size_);
      at_ = 0;
      if (size_ == 0) return -1;
    }
    return static_cast<unsigned char>(chunk_[at_++]);
  }

 private:
  IndexFile& file_;
  char chunk_[4096];
  size_t size_ = 0;
  size_t at_ = 0;
  int64_t offset_ = 0;
};

// Reads the next line of a group file into `line` without its CR LF (or
// lone LF). False at the end of the file.
bool readGroupLine(GroupReader& file, std::string& line) {
  line.clear();
  int c = file.next();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (line.size() < kLongestGroupLine) line.push_back(static_cast<char>(c));
    c = file.next();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The key part of a group line: its first keyPartLength bytes, fewer when
// the line is shorter.
std::string_view keyPartOf(std::string_view line, int keyPartLength) {
  return line.substr(0, std::min(line.size(), static_cast<size_t>(keyPartLength)));
}

int positionOf(std::string_view line, int keyPartLength) {
  return readFileNumber(line.substr(keyPartOf(line, keyPartLength).size()));
}

// Whether a group line belongs to the search text. One-character key parts
// compare the text's first character; three-character key parts compare the
// whole text (one to three characters) with the start of the key part. An
// empty text matches only an empty line.
bool groupMatches(std::string_view line, std::string_view text, int keyPartLength) {
  if (text.empty()) return line.empty();
  std::string_view keyPart = keyPartOf(line, keyPartLength);
  if (keyPartLength == 1) return keyPart == text.substr(0, 1);
  return text.size() <= keyPart.size() && keyPart.substr(0, text.size()) == text;
}

// The record number of one entry of `entryLength` bytes, as
// readFileNumber reads it, those the builder writes read the quick way: a
// run can be the whole file. It writes each number right-aligned over
// spaces: digits alone ("1234", "123456", all but the first records of a
// big database), tested first, or spaces before digits ("   7", "  1234").
// Either is read with every byte tested without a branch; any other entry
// (damaged) is left to readFileNumber. `Length` is the entry's length where
// it is known as the code is compiled (either layout's, which lets the
// loops be unrolled), 0 where it is not. Nine digits fit an unsigned int.
template <int Length>
int entryNumber(const char* entry, int entryLength) {
  static_assert(kLongestEntry <= 9);
  const int length = Length != 0 ? Length : entryLength;
  unsigned value = 0;
  unsigned notDigit = 0;
  for (int i = 0; i < length; ++i) {
    const unsigned digit = static_cast<unsigned char>(entry[i]) - 48U;
    notDigit |= digit > 9 ? 1U : 0U;
    value = value * 10 + digit;
  }
  if (notDigit == 0) return static_cast<int>(value);
  value = 0;
  unsigned digitSeen = 0;
  unsigned other = 0;  // a byte neither a digit nor a space before the digits
  for (int i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(entry[i]);
    const unsigned digit = c - 48U;
    const unsigned isDigit = digit < 10 ? 1U : 0U;
    const unsigned leadingSpace = (c == ' ' ? 1U : 0U) & (digitSeen ^ 1U);
    other |= (isDigit | leadingSpace) ^ 1U;
    digitSeen |= isDigit;
    value = value * 10 + digit * isDigit;
  }
  if (other == 0) return static_cast<int>(value);
  return readFileNumber(std::string_view(entry, static_cast<size_t>(length)));
}

// Hands `take` the record numbers of the `count` entries of `entryLength`
// bytes at `entries`, in order.
template <int Length, typename Take>
void takeEntries(const char* entries, size_t count, int entryLength, Take& take) {
  const size_t length = static_cast<size_t>(Length != 0 ? Length : entryLength);
  for (size_t i = 0; i < count; ++i) take(entryNumber<Length>(entries + i * length, entryLength));
}

// Reads the record numbers of the `count` entries of `entryLength` bytes
// from entry `first` (from 1) on and hands each to `take`, in order. The
// entries come a few thousand at a time, not one by one: a run can be the
// whole file. Throws 62 at the first entry past the end of the file, after
// handing over those before it.
template <typename Take>
void readEntries(IndexFile& file, int entryLength, int64_t first, int64_t count, Take take) {
  constexpr int kClassicEntry = kClassicLayout.positionEntryLength;
  constexpr int kWideEntry = kWideLayout.positionEntryLength;
  char chunk[kEntriesPerChunk * kLongestEntry];
  const size_t length = static_cast<size_t>(entryLength);
  int64_t offset = (first - 1) * entryLength;
  while (count > 0) {
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(count, kEntriesPerChunk));
    const size_t got = file.readAt(chunk, wanted * length, offset) / length;
    if (entryLength == kClassicEntry) {
      takeEntries<kClassicEntry>(chunk, got, entryLength, take);
    } else if (entryLength == kWideEntry) {
      takeEntries<kWideEntry>(chunk, got, entryLength, take);
    } else {
      takeEntries<0>(chunk, got, entryLength, take);
    }
    if (got < wanted) throw OperationFailed(kInputPastEnd);
    count -= static_cast<int64_t>(wanted);
    offset += static_cast<int64_t>(wanted) * entryLength;
  }
}

}  // namespace

int positionsHeld(const Layout& layout, int recordCount) {
  return std::max(kClassicLayout.recordCapacity, std::clamp(recordCount, 0, layout.recordCapacity));
}

int readFileNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

KeyRange findKeyRange(DatabaseFiles& files, const Layout& layout, SortKey key,
                      std::string_view searchText, int recordCount) {
  const int keyPartLength = layout.keyPartLength(key);
  KeyRange range;
  range.last = recordCount;
  IndexFile file(files, layout.groupFileName(key));
  GroupReader reader(file);
  std::string line;
  line.reserve(kLongestGroupLine);
  while (readGroupLine(reader, line)) {
    if (!groupMatches(line, searchText, keyPartLength)) continue;
    range.found = true;
    range.first = positionOf(line, keyPartLength);
    // The run ends before the first following line that does not match; a
    // one-character text has exactly one line per character, so the next
    // line always ends it.
    while (readGroupLine(reader, line)) {
      if (keyPartLength > 1 && groupMatches(line, searchText, keyPartLength)) continue;
      // positionOf is at least 0, so this cannot overflow.
      range.last = positionOf(line, keyPartLength) - 1;
      break;
    }
    break;
  }
  return range;
}

void loadIndexRange(DatabaseFiles& files, const Layout& layout, SortKey key, const KeyRange& range,
                    IndexBuffer& buffer) {
  if (!range.found || range.last < range.first) return;
  if (range.first < 1 || range.last > std::min(layout.recordCapacity, buffer.positions())) {
    throw OperationFailed(kBadRecordNumber);
  }
  const int entryLength = layout.positionEntryLength;
  IndexFile file(files, layout.positionFileName(key));
  const int64_t length = file.length();
  // Only whole entries are read; a run reaching past them is past the end.
  if (static_cast<int64_t>(range.last) * entryLength > length) {
    throw OperationFailed(kInputPastEnd);
  }
  int p = range.first;
  readEntries(file, entryLength, range.first, range.last - range.first + 1,
              [&](int n) { buffer[p++] = n; });
}

std::string positionFileMismatch(DatabaseFiles& files, int recordCount, const Layout& layout) {
  const int entryLength = layout.positionEntryLength;
  const int64_t wanted = static_cast<int64_t>(recordCount) * entryLength;
  std::string first;
  int others = 0;
  for (int k = keyNumber(SortKey::kNet); k <= keyNumber(SortKey::kSysop); ++k) {
    const std::string name = layout.positionFileName(sortKeyFromNumber(k));
    int64_t length = 0;
    try {
      IndexFile file(files, name);
      length = file.length();
    } catch (const OperationFailed&) {
      continue;
    }
    if (length == wanted) continue;
    if (!first.empty()) {
      ++others;
      continue;
    }
    first = length % entryLength == 0
                ? name + " holds " + std::to_string(length / entryLength) + " positions"
                : name + " has " + std::to_string(length) + " bytes, not whole positions,";
    first +=
        " but " + std::string(layout.dataFileName) + " " + std::to_string(recordCount) + " records";
  }
  if (first.empty()) return "";
  if (others > 0) {
    first += " (" + std::to_string(others) + " more position file" + (others > 1 ? "s" : "") +
             " disagree" + (others > 1 ? "" : "s") + " too)";
  }
  return first + ": the database is mixed; rebuild it with quillbrn --install";
}

void loadWholeIndex(DatabaseFiles& files, const Layout& layout, SortKey key, int recordCount,
                    WholeIndex& out) {
  out.recordNumbers.clear();
  // Room for the database's records, never for the largest the layout
  // could hold.
  const size_t wanted = static_cast<size_t>(std::clamp(recordCount, 0, layout.recordCapacity));
  if (out.recordNumbers.capacity() < wanted) out.recordNumbers.reserve(wanted);
  const int entryLength = layout.positionEntryLength;
  IndexFile file(files, layout.positionFileName(key));
  const int64_t length = file.length();
  int64_t wholeEntries = length / entryLength;
  int64_t n = std::min<int64_t>({std::max(recordCount, 0), wholeEntries, layout.recordCapacity});
  readEntries(file, entryLength, 1, n, [&](int number) { out.recordNumbers.push_back(number); });
}

}  // namespace hrmd
