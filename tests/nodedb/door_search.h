// What the door's search entry does with a typed text, for tests and
// benchmarks of the database: fold the entry when the key says so, find the
// run in the group file, load its positions, and scan its records with the
// key's field folding and early stop.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "nodedb/sort_key.h"

namespace hrmd::testing {

struct KeySearchRule {
  int longestEntry;
  bool entryFolded;
  bool fieldFolded;
  bool earlyStop;
};

// Indexed by key number 1 to 7.
inline constexpr std::array<KeySearchRule, kKeyCount + 1> kKeySearchRules = {{
    {0, false, false, false},
    {3, false, true, true},   // NET
    {3, false, false, true},  // NODE
    {12, true, true, false},  // PHONE
    {3, true, true, true},    // BAUD
    {14, true, true, true},   // CITY
    {22, true, true, true},   // BBS
    {18, true, true, true},   // SYSOP
}};

inline std::string foldLetters(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The search text as the door looks it up: folded for the keys that fold
// the entry.
inline std::string searchTextFor(SortKey key, const std::string& typed) {
  return kKeySearchRules[keyNumber(key)].entryFolded ? foldLetters(typed) : typed;
}

// The record numbers a search for `typed` selects, in the key's order.
inline std::vector<int> doorSearch(NodeDatabase& db, SortKey key, const std::string& typed,
                                   IndexBuffer& buffer) {
  const KeySearchRule& rule = kKeySearchRules[keyNumber(key)];
  std::string text = searchTextFor(key, typed);
  std::vector<int> selected;
  KeyRange range = findKeyRange(key, text, db.recordCount());
  if (!range.found) return selected;
  loadIndexRange(key, range, buffer);
  const int field = sortKeyInfo(key).fieldSearched;
  for (int p = range.first; p <= range.last; ++p) {
    int n = buffer.at(p);
    std::string value = db.readNodeRecord(n).field[field];
    if (rule.fieldFolded) value = foldLetters(value);
    if (rule.earlyStop && !value.empty() &&
        static_cast<unsigned char>(value[0]) > static_cast<unsigned char>(text[0])) {
      break;
    }
    if (value.compare(0, text.size(), text) == 0 && value.size() >= text.size()) {
      selected.push_back(n);
    }
  }
  return selected;
}

}  // namespace hrmd::testing
