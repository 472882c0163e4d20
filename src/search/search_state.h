// What the searches keep for the whole call: the index buffer and the
// whole-index list (both allocated once), the text the last search compared,
// and the selection handed to the browser.
#pragma once

#include <string>

#include "nodedb/index_lookup.h"
#include "search/selection_list.h"

namespace hrmd {

struct SearchState {
  IndexBuffer indexBuffer;
  WholeIndex wholeIndex;
  // The text the last search compared, for the no-match notice.
  std::string searchText;
  Selection selection;
};

}  // namespace hrmd
