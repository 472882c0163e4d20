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

// Reads the records of positions range.first to range.last of `buffer` (as
// loadIndexRange filled it) and puts into `matches`, in the run's order, the
// record numbers whose key field (folded when the key folds it) begins with
// `text`, the text as compared (searchTextFor). Stops at the first field
// past the text when the key has the early stop, and once kRecordCapacity
// records match. `matches` is emptied first and keeps its storage. Throws
// OperationFailed as readNodeRecord does; `matches` then holds what was
// found before the failure.
void scanRun(NodeDatabase& database, SortKey key, std::string_view text, const KeyRange& range,
             const IndexBuffer& buffer, std::vector<int>& matches);

}  // namespace hrmd
