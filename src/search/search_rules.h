// What differs between the seven keys' search entry screens: one row per
// key. How each key's search folds and compares its field stands in the key
// table (nodedb/sort_key.h), which the builder follows too.
#pragma once

#include <string_view>

#include "nodedb/layout.h"
#include "nodedb/sort_key.h"

namespace hrmd {

struct SearchRules {
  std::string_view prompt;
  // NET, NODE, CITY, BBS and SYSOP show the partial-entries notice before
  // the prompt; PHONE and BAUD show an example line after it instead.
  bool partialEntriesNotice = false;
  std::string_view exampleLine;  // empty when the key has none
  // The most characters the caller may type in a classic database; 0 for
  // the field's width in the layout in hand (BAUD's).
  int longestEntry = 0;
};

const SearchRules& searchRules(SortKey key);

// The most characters the caller may type for `key` in a database of
// `layout`: the row's for a classic one; a wide one's field width, the
// frame's (five digits for NET and NODE), since its texts are whole.
int longestEntry(const Layout& layout, SortKey key);

}  // namespace hrmd
