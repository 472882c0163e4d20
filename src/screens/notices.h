// The screen pieces the key menus and search entries share.
#pragma once

#include <string_view>

#include "nodedb/sort_key.h"

namespace hrmd {

struct CallState;

// Clears the screen; the banner for the key and the total record count.
// Leaves colour 7.
void showKeyBanner(CallState& state, SortKey key);
// "Partial entries are acceptable!" and the help pointer. Leaves colour 2.
void showPartialEntriesNotice(CallState& state);
// The dashed frame as wide as the key's field; the cursor waits under its
// first dash. Leaves colour 7.
void showEntryTemplate(CallState& state, SortKey key);
// "There are no matches for " S with the alert, then waits for any key.
void showNoMatchNotice(CallState& state, std::string_view searchText);

}  // namespace hrmd
