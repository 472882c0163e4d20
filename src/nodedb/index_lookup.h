// The lookups that turn a key and a search text into a run of record
// numbers, through the key's group file HM<KEY>.ALF and position file
// <KEY>.NDX. Each lookup opens its file by bare name through the files it
// is handed, reads it and closes it before returning (also when it throws).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nodedb/database_files.h"
#include "nodedb/layout.h"
#include "nodedb/sort_key.h"

namespace hrmd {

// A run of positions in a key's position file. When found is false, first
// and last mean nothing. last < first is an empty run.
struct KeyRange {
  bool found = false;
  int first = 1;
  int last = 0;
};

// Record numbers by position, positions 1 to kRecordCapacity (a classic
// database's most), allocated once; sizeFor makes room for the positions
// of the database a call reads. A lookup fills only the positions of its run.
class IndexBuffer {
 public:
  IndexBuffer() : recordNumbers_(kRecordCapacity + 1, 0) {}
  // Holds positions 1 to `positions` from now on, and no more: a call
  // holds what its database needs, not what the largest could.
  void sizeFor(int positions) { recordNumbers_.assign(static_cast<size_t>(positions) + 1, 0); }
  // The last position it holds.
  int positions() const { return static_cast<int>(recordNumbers_.size()) - 1; }
  // REQUIRES: 1 <= position <= positions().
  int at(int position) const { return recordNumbers_[position]; }
  int& operator[](int position) { return recordNumbers_[position]; }

 private:
  std::vector<int> recordNumbers_;
};

// Reads the group file of `key` and returns the run where records beginning
// with `searchText` can be. `recordCount` is the data file's, the end of the
// last group. An empty text reads the whole file and matches only an empty
// line. Throws OperationFailed (53 when the file is missing).
KeyRange findKeyRange(DatabaseFiles& files, SortKey key, std::string_view searchText,
                      int recordCount);
// The same in a database of `layout`: its group file, its key parts.
KeyRange findKeyRange(DatabaseFiles& files, const Layout& layout, SortKey key,
                      std::string_view searchText, int recordCount);

// Fills `buffer` for positions range.first to range.last from the position
// file. Throws OperationFailed: 63 for a position below 1 or above
// kRecordCapacity, 62 for a position past the end of the file.
void loadIndexRange(DatabaseFiles& files, SortKey key, const KeyRange& range, IndexBuffer& buffer);
// The same in a database of `layout`; 63 for a position the buffer does not
// hold.
void loadIndexRange(DatabaseFiles& files, const Layout& layout, SortKey key, const KeyRange& range,
                    IndexBuffer& buffer);

// The whole position file for list-all.
struct WholeIndex {
  // Record numbers of positions 1 to n, where n is the smaller of
  // `recordCount` and the number of entries the file holds; element 0 is
  // position 1.
  std::vector<int> recordNumbers;
};
// `out` is reused so list-all allocates nothing per call.
void loadWholeIndex(DatabaseFiles& files, SortKey key, int recordCount, WholeIndex& out);
void loadWholeIndex(DatabaseFiles& files, const Layout& layout, SortKey key, int recordCount,
                    WholeIndex& out);

// Why the position files do not belong with a data file of `recordCount`
// records, as a line for the door log: the first (in key order) whose
// length is not one entry per record, how many more are off too, and that
// the database wants rebuilding. "" when every one that can be looked at
// matches; one missing or unreadable is left to the lookups to report.
// `layout` is the database's: its position files and entry length.
std::string positionFileMismatch(DatabaseFiles& files, int recordCount,
                                 const Layout& layout = kClassicLayout);

// Reads a decimal number as the files hold them: blanks before the digits
// are skipped and reading stops at the first byte that is not a digit; no
// digits give 0. Values too large for an int give INT_MAX.
int readFileNumber(std::string_view text);

}  // namespace hrmd
