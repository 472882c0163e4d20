// The screen pieces of the key menus and the search entries: the banner,
// the partial-entries note, the entry template, the "Working!" line and the
// no-match notice.
#pragma once

#include <string_view>

#include "door/door.h"
#include "nodedb/layout.h"
#include "nodedb/sort_key.h"

namespace hrmd {

// Clears the screen; the banner for the key and the total record count.
// Leaves colour 7.
void showKeyBanner(Door& door, SortKey key, int recordCount);
// "Partial entries are acceptable!" and the help pointer. Leaves colour 2.
void showPartialEntriesNotice(Door& door);
// The dashed frame as wide as the key's field in `layout` (its entry's
// template width); the cursor waits under its first dash. Leaves colour 7.
void showEntryTemplate(Door& door, SortKey key, const Layout& layout);
// Ends the line the cursor is on, one empty line, then "Working! Please
// Wait!".
void showWorkingNotice(Door& door);
// "There are no matches for " S with the alert, then waits for any key.
void showNoMatchNotice(Door& door, std::string_view searchText);

}  // namespace hrmd
