// The search entry of a key and the search it starts.
#pragma once

#include "door/place.h"

namespace hrmd {

struct CallState;

// Draws the key's entry screen and takes the typed text. Enter on an empty
// entry returns the key's menu; Enter with text searches and returns the
// browse place (selection filled, browseOrigin = this search entry) or the
// no-match place (searchText set).
Place runSearchEntry(CallState& state, SortKey key);

}  // namespace hrmd
