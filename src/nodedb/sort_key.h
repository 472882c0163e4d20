// The seven sort keys, how each key's search compares its field (the rule
// both the door and the builder follow), and the keys' display names. The
// fields they search, their widths and the files' names are the layout's
// (nodedb/layout.h).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/case_folding.h"

namespace hrmd {

constexpr int kKeyCount = 7;

// Numbered 1 to 7 in the order of the main menu's choices A to G.
enum class SortKey { kNet = 1, kNode, kPhone, kBaud, kCity, kBbs, kSysop };

constexpr int keyNumber(SortKey key) {
  return static_cast<int>(key);
}
// REQUIRES: 1 <= number <= 7.
constexpr SortKey sortKeyFromNumber(int number) {
  return static_cast<SortKey>(number);
}

struct SortKeyInfo {
  SortKey key;
  std::string_view keyString;    // "NET" ... "SYSOP"
  std::string_view displayName;  // "Net" ... "Sysops' Last Name"
  int fieldSearched;             // field number of NodeRecord, 1 to 8
  // 1 for the keys whose group lines hold one character; for NET and
  // NODE, whose group lines hold the whole field, 3, a classic field's
  // width (Layout::keyPartLength gives the layout's own).
  int keyPartLength;
  // The caller's entry is folded to upper case before it is looked up.
  bool entryFolded;
  // The field is folded before it is compared, and so sorted and grouped
  // folded by the builder.
  bool fieldFolded;
  // The run is in the key's order, so the scan ends at the first field
  // beginning with a character after the text's first one (not for PHONE).
  bool earlyStop;
};

const SortKeyInfo& sortKeyInfo(SortKey key);

// The text a search looks up and compares for what the caller typed: folded
// for the keys whose entry folds. The layout's searchTextFor adds its own
// rule for numbers, and is the one a search calls.
std::string searchTextFor(SortKey key, std::string_view typed);

// The built-in key name table, entries 1 to 7 (entry 0 unused).
constexpr std::array<std::string_view, kKeyCount + 1> kKeyNames = {
    "", "Net", "Node", "Phone Number", "Baud Rate", "City", "BBS Name", "Sysops' Last Name"};

}  // namespace hrmd
