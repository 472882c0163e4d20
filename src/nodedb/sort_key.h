// The seven sort keys, their file names, how each key's search compares its
// field (the rule both the door and the builder follow), and the two
// built-in tables that describe the record's fields and the keys' display
// names.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/case_folding.h"

namespace hrmd {

constexpr int kFieldCount = 8;
constexpr int kKeyCount = 7;
constexpr int kRecordLength = 95;
// A position file entry holds at most four digits, so no database can have
// more records than this; the selection list and index buffer are this big.
constexpr int kRecordCapacity = 9999;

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
  int keyPartLength;             // 3 for NET and NODE, 1 for the others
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
// The database's file names: the data file of the records, and for each key
// "HM" + key string + ".ALF" and key string + ".NDX".
inline constexpr char kDataFileName[] = "HRMD.DAT";
std::string groupFileName(SortKey key);
std::string positionFileName(SortKey key);

// The text a search looks up and compares for what the caller typed: folded
// for the keys whose entry folds.
std::string searchTextFor(SortKey key, std::string_view typed);

// The built-in field width table, entries 1 to 8 (entry 0 unused).
constexpr std::array<int, kFieldCount + 1> kFieldWidths = {0, 3, 3, 13, 3, 13, 20, 20, 20};
// Byte offset of field n within a record (entry 0 unused).
constexpr std::array<int, kFieldCount + 1> kFieldOffsets = {0, 0, 3, 6, 19, 22, 35, 55, 75};
// The built-in key name table, entries 1 to 7 (entry 0 unused).
constexpr std::array<std::string_view, kKeyCount + 1> kKeyNames = {
    "", "Net", "Node", "Phone Number", "Baud Rate", "City", "BBS Name", "Sysops' Last Name"};

}  // namespace hrmd
