// The search a key's entry starts: the run of candidate positions from the
// key's index files, then a scan of those records for the ones whose key
// field begins with the search text.
#pragma once

#include <string_view>

#include "door/place.h"

namespace hrmd {

struct CallState;

// Shows "Working!", folds `typed` as the key's rules say, and fills
// state.selection with the matching records in the key's order. Returns the
// browse place (browseOrigin = the key's search entry), the no-match place
// (state.searchText = the text as compared), or the key's menu when the
// error trap abandoned a file step, since a half-read search proves nothing.
Place runSearch(CallState& state, SortKey key, std::string_view typed);

}  // namespace hrmd
