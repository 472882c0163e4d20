// What the searches keep for the whole call: the index buffer and the
// whole-index list (both allocated once, for the call's database), the text
// the last search compared, and the selection handed to the browser.
#pragma once

#include <string>

#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "search/selection_list.h"

namespace hrmd {

struct SearchState {
  IndexBuffer indexBuffer;
  WholeIndex wholeIndex;
  // The text the no-match notice shows for the last search
  // (Layout::noticeTextFor).
  std::string searchText;
  Selection selection;

  // Sizes the index buffer and the selection for `database` before a
  // lookup, by its layout and record count (positionsHeld: a classic
  // database's most, a larger wide one's records, never the most its
  // layout could hold), and only once a caller searches, so an idle door
  // holds neither.
  void sizeFor(const NodeDatabase& database) {
    indexBuffer.sizeFor(database.layout(), database.recordCount());
    selection.records.setCapacity(positionsHeld(database.layout(), database.recordCount()));
  }
};

}  // namespace hrmd
