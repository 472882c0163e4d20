// The lookups that turn a key and a search text into a run of record
// numbers, through the key's group file and position file of the layout in
// hand (HM<KEY>.ALF and <KEY>.NDX in a classic database). Each lookup opens
// its file by bare name through the files it is handed, reads it and
// closes it before returning (also when it throws).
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

// The positions an index buffer (and the selection beside it) holds for a
// database of `layout` with `recordCount` records: a classic database's
// most, what the door has always held, and a wider database's records
// where they are more, never the most its layout could hold. A small wide
// database holds no fewer than a classic one, so a group line naming a
// position it lacks fails alike in both: past the end of its position file.
int positionsHeld(const Layout& layout, int recordCount);

// Record numbers by position, positions 1 to positions(). It holds none
// until it is sized for the database a call reads, so a door that never
// searches never makes room for one. A lookup fills only the positions of
// its run.
class IndexBuffer {
 public:
  IndexBuffer() = default;
  // Sized at once for a database of `layout` with `recordCount` records.
  IndexBuffer(const Layout& layout, int recordCount) { sizeFor(layout, recordCount); }
  // Holds positions 1 to positionsHeld(layout, recordCount) from now on, or
  // the more it holds already: a buffer is made once, for the one
  // database of a call.
  void sizeFor(const Layout& layout, int recordCount) {
    const int wanted = positionsHeld(layout, recordCount);
    if (wanted > positions()) recordNumbers_.assign(static_cast<size_t>(wanted) + 1, 0);
  }
  // The last position it holds; 0 before it is sized.
  int positions() const {
    return recordNumbers_.empty() ? 0 : static_cast<int>(recordNumbers_.size()) - 1;
  }
  // REQUIRES: 1 <= position <= positions().
  int at(int position) const { return recordNumbers_[position]; }
  int& operator[](int position) { return recordNumbers_[position]; }

 private:
  std::vector<int> recordNumbers_;
};

// Reads the group file of `key` in a database of `layout` and returns the
// run where records beginning with `searchText` can be (the layout's key
// parts: a classic NET line's three digits, a wide one's five).
// `recordCount` is the data file's, the end of the last group. An empty
// text reads the whole file and matches only an empty line. Throws
// OperationFailed (53 when the file is missing).
KeyRange findKeyRange(DatabaseFiles& files, const Layout& layout, SortKey key,
                      std::string_view searchText, int recordCount);

// Fills `buffer` for positions range.first to range.last from the position
// file of `key` in a database of `layout`. Throws OperationFailed: 63 for a
// position below 1, above the layout's record capacity or past those the
// buffer holds; 62 for a position past the end of the file.
void loadIndexRange(DatabaseFiles& files, const Layout& layout, SortKey key, const KeyRange& range,
                    IndexBuffer& buffer);

// The whole position file for list-all.
struct WholeIndex {
  // Record numbers of positions 1 to n, where n is the smaller of
  // `recordCount` and the number of entries the file holds; element 0 is
  // position 1.
  std::vector<int> recordNumbers;
};
// Reads the whole position file of `key` in a database of `layout`. `out`
// is reused so list-all allocates nothing per call.
void loadWholeIndex(DatabaseFiles& files, const Layout& layout, SortKey key, int recordCount,
                    WholeIndex& out);

// Why the position files do not belong with a data file of `recordCount`
// records, as a line for the door log: the first (in key order) whose
// length is not one entry per record, how many more are off too, and that
// the database wants rebuilding. "" when every one that can be looked at
// matches; one missing or unreadable is left to the lookups to report.
// `layout` is the database's: its position files and entry length.
std::string positionFileMismatch(DatabaseFiles& files, int recordCount, const Layout& layout);

// Reads a decimal number as the files hold them: blanks before the digits
// are skipped and reading stops at the first byte that is not a digit; no
// digits give 0. Values too large for an int give INT_MAX.
//
// The door has always read its group lines and position entries so: a
// damaged one still gives a number ("7x9" gives 7, "    " gives 0), and
// that number then fails as a bad record number (63) or a position past
// the end of its file (62) at the lookup that read it. readDecimal
// (text/decimal_number.h) is the reader for texts that must be a number
// whole (a port, an option's value), and refuses anything else.
int readFileNumber(std::string_view text);

}  // namespace hrmd
