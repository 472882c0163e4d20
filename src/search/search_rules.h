// What differs between the seven keys' search entries and searches: one
// row per key.
#pragma once

#include <string_view>

#include "nodedb/sort_key.h"

namespace hrmd {

struct SearchRules {
  std::string_view prompt;
  // NET, NODE, CITY, BBS and SYSOP show the partial-entries notice before
  // the prompt; PHONE and BAUD show an example line after it instead.
  bool partialEntriesNotice;
  std::string_view exampleLine;  // empty when the key has none
  int longestEntry;              // the most characters the caller may type
  bool entryFolded;              // the typed text is folded to upper case
  int fieldCompared;             // NodeRecord field number, 1 to 8
  bool fieldFolded;              // the record's field is folded before comparing
  // The scan ends at the first field beginning with a character after the
  // text's first one (not for PHONE).
  bool earlyStop;
};

const SearchRules& searchRules(SortKey key);

}  // namespace hrmd
