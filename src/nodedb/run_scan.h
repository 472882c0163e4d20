// The scan of a run: the records a group lookup found as candidates,
// compared with the search text by the key's rule. The door's search, the
// builder's tests and the benchmarks all run this one function.
#pragma once

#include <string_view>
#include <vector>

#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "nodedb/sort_key.h"

namespace hrmd {

// The most classic records the scan reads from the data file at once: about
// 64 KiB (fewer wide ones, as many bytes).
constexpr int kScanBlockRecords = 690;

// Reads the records of positions range.first to range.last of `buffer` (as
// loadIndexRange filled it) and puts into `matches`, in the run's order, the
// record numbers whose key field (folded when the key folds it) begins with
// `text`, the text as compared (searchTextFor). Stops at the first field
// past the text when the key has the early stop, and once the layout's
// record capacity of records match. The database's layout gives the
// field's width and offset. `matches` is emptied first and keeps its storage.
//
// The records are read in blocks of the data file, in file order, and the
// run is then walked in its own order; the result and the failures are
// those of reading each record with readNodeRecord as the walk reaches it.
// Throws OperationFailed at the first position of the walk whose record
// cannot be had (54 when the database is not open, 63 for a record number
// outside 1 to recordCount, 62 for a record the file no longer holds, the
// errno mapping for a failed read); `matches` then holds what the walk
// found before it. A record the walk never reaches (past the early stop)
// fails nothing. Holds one block and one byte per record while it runs.
//
// The field is compared eight bytes at a time, not byte by byte, for one
// figure of `make bench`: each key's search against one read of HRMD.DAT
// (door_figures, target under 4x; BM_IndexedSearch beside
// BM_OneReadOfTheDataFile). It moves only the keys nearest the target: over
// 9,999 records, when this was measured, Baud Rate from 3.6x byte by byte to
// 3.2x, and Phone Number from 3.7x to 3.6x; the other keys are the same
// either way. It is worth keeping while it keeps those two clear of the
// target; once it does not, the plain comparison is the one to have
// (RunScanTest holds either to reading each record with readNodeRecord).
void scanRun(NodeDatabase& database, SortKey key, std::string_view text, const KeyRange& range,
             const IndexBuffer& buffer, std::vector<int>& matches);

}  // namespace hrmd
