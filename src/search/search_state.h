// What the searches keep for the whole call: the index buffer and the
// whole-index list (both allocated once), the text the last search compared,
// and the selection handed to the browser.
#pragma once

#include <algorithm>
#include <string>

#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "search/selection_list.h"

namespace hrmd {

struct SearchState {
  IndexBuffer indexBuffer;
  WholeIndex wholeIndex;
  // The text the last search compared, for the no-match notice.
  std::string searchText;
  Selection selection;

  // Sizes the index buffer and the selection for `database` before a
  // lookup: a classic database's as they were allocated, a larger wide
  // one's by its record count, never by the most its layout could hold,
  // and only once a caller searches or lists, so an idle door holds no
  // more than a classic one.
  void sizeFor(const NodeDatabase& database) {
    const int records = std::max(kRecordCapacity, database.recordCount());
    if (records > indexBuffer.positions()) indexBuffer.sizeFor(records);
    selection.records.setCapacity(std::max(kRecordCapacity, database.recordCount()));
  }
};

}  // namespace hrmd
