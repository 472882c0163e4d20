// The two layouts of a database, as one table each: the classic one (nets
// and nodes of three digits, no zone, short texts, at most 9,999 records)
// and the wide one (whole addresses with their zone, whole texts, up to
// 999,999 records). Every reader and writer of the files takes its widths,
// offsets, lengths and names from the layout in hand, never from constants
// of one layout. The build's file names say which layout it is.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "nodedb/sort_key.h"

namespace hrmd {

// The most fields a record has: the classic eight and the wide layout's zone.
constexpr int kMaxFieldCount = 9;
// The wide layout's zone: field 9, searched by no key.
constexpr int kZoneField = 9;

enum class LayoutKind { kClassic, kWide };

// What a wide database keeps of a board beside its record: fields the
// wide record gained after its layout was fixed, in a file of their own
// (Layout::extensionFileName) so that a wide database built before them
// still reads as it stands, and shows what it showed then. Entry n belongs
// to record n: kExtensionEntryLength bytes, no header, no line ends.
//   status  what the list's keyword says of the board: "Down" (not
//           operational), "Hold" (not taking calls for now), or spaces
//   baud    a baud rate the record's field cannot hold as the list states
//           it (115200, which three digits of hundreds make 11500, or a
//           rate not in whole hundreds), right-aligned digits; spaces when
//           the record's field holds the rate
struct ExtensionField {
  int offset;
  int width;
};
inline constexpr ExtensionField kExtensionStatus = {0, 4};
inline constexpr ExtensionField kExtensionBaud = {4, 8};
inline constexpr int kExtensionEntryLength = 12;
static_assert(kExtensionBaud.offset + kExtensionBaud.width == kExtensionEntryLength);
inline constexpr std::string_view kStatusDown = "Down";
inline constexpr std::string_view kStatusHold = "Hold";

struct Layout {
  LayoutKind kind;
  std::string_view name;  // "classic", "wide"
  int fieldCount;
  // Entries 1 to fieldCount (entry 0 and those past fieldCount are 0).
  std::array<int, kMaxFieldCount + 1> fieldWidths;
  std::array<int, kMaxFieldCount + 1> fieldOffsets;
  int recordLength;
  // The most records a database of this layout holds: the largest number
  // a position entry's digits write.
  int recordCapacity;
  int positionEntryLength;  // bytes of one position file entry
  // The numeric keys (NET, NODE): whole numbers filled with zeros to the
  // field's width, so byte order is numeric order, and a caller's typed
  // number filled the same way finds that number alone (typing 250 finds
  // 00250, never 02501). The classic layout's nets and nodes are matched
  // as typed, by their first digits.
  bool numbersWhole;
  // The largest net, node or zone a record holds.
  int largestNumber;
  // Tie-breaking fields of each key's order after its own field, by key
  // number (0 for none): the wide Net key orders net, zone, node.
  std::array<std::array<int, 2>, kKeyCount + 1> thenBy;
  std::string_view dataFileName;    // "HRMD.DAT"
  std::string_view telnetFileName;  // "HRMDTEL.DAT"
  // The extension file (ExtensionField above); empty for a layout with
  // none, as the classic one, whose screen has no room for its fields.
  std::string_view extensionFileName;
  std::string_view groupPrefix;     // "HM" + key string + groupSuffix
  std::string_view groupSuffix;     // ".ALF"
  std::string_view positionSuffix;  // key string + ".NDX"

  bool wide() const { return kind == LayoutKind::kWide; }
  // "HMCITY.ALF", "HWCITY.ALF".
  std::string groupFileName(SortKey key) const;
  // "CITY.NDX", "CITY.WDX".
  std::string positionFileName(SortKey key) const;
  // The key part of a group line: the whole field for NET and NODE, one
  // byte for the others.
  int keyPartLength(SortKey key) const;
  // The width of the search entry's template for `key`: the width of the
  // field with the key's number (for SYSOP the sysop name's, the same as
  // the last name's).
  int entryTemplateWidth(SortKey key) const { return fieldWidths[keyNumber(key)]; }
  // The text a search looks up and compares for what the caller typed:
  // folded for the keys whose entry folds; for NET and NODE of a layout
  // with whole numbers, a typed number filled with zeros to the field's
  // width ("250" and " 250 " give "00250": blanks around the digits, which
  // the echo does not show, are left out; anything but 1 to width digits
  // stays as typed, and matches nothing).
  std::string searchTextFor(SortKey key, std::string_view typed) const;
  // The text the no-match notice shows for what the caller typed: the
  // text as compared, but a number of a layout with whole numbers as the
  // caller wrote it, without its fill ("5020", never "05020").
  std::string noticeTextFor(SortKey key, std::string_view typed) const;
};

inline constexpr Layout kClassicLayout = {
    .kind = LayoutKind::kClassic,
    .name = "classic",
    .fieldCount = 8,
    .fieldWidths = {0, 3, 3, 13, 3, 13, 20, 20, 20, 0},
    .fieldOffsets = {0, 0, 3, 6, 19, 22, 35, 55, 75, 0},
    .recordLength = 95,
    .recordCapacity = 9999,
    .positionEntryLength = 4,
    .numbersWhole = false,
    .largestNumber = 999,
    .thenBy = {},
    .dataFileName = "HRMD.DAT",
    .telnetFileName = "HRMDTEL.DAT",
    .extensionFileName = "",
    .groupPrefix = "HM",
    .groupSuffix = ".ALF",
    .positionSuffix = ".NDX",
};

// Widths that hold the longest fields of today's lists whole (BBS name 47,
// city 36, sysop 35, phone 19 characters) with room to spare, while the
// record screen keeps within 79 columns: city and sysop side by side
// (38 + 3 + 38), the BBS name on a line of its own. Numbers of five digits
// hold FTS-5000's 0 to 32767. Position entries of six digits: 999,999
// records, thirty times the 1996 world list, whose index a door holds in
// 4 bytes a record.
inline constexpr Layout kWideLayout = {
    .kind = LayoutKind::kWide,
    .name = "wide",
    .fieldCount = 9,
    .fieldWidths = {0, 5, 5, 24, 3, 38, 56, 38, 38, 5},
    .fieldOffsets = {0, 0, 5, 10, 34, 37, 75, 131, 169, 207},
    .recordLength = 212,
    .recordCapacity = 999999,
    .positionEntryLength = 6,
    .numbersWhole = true,
    .largestNumber = 32767,
    // NET: net, then zone, then node; NODE: node, then zone, then net.
    .thenBy = {{{0, 0}, {kZoneField, 2}, {kZoneField, 1}}},
    .dataFileName = "HRMDWIDE.DAT",
    .telnetFileName = "HRMDWTEL.DAT",
    .extensionFileName = "HRMDWEXT.DAT",
    .groupPrefix = "HW",
    .groupSuffix = ".ALF",
    .positionSuffix = ".WDX",
};

// The one rule, for the door and the builder alike, of which layout a
// directory holds, from which data files are there (`isThere` answers for
// a file name): the wide layout when its data file is there, the classic
// one otherwise. When both are (quillbrn never leaves two layouts in one
// directory; a copy by hand can), the wide one, which holds every board:
// a door reads it and holds its lock, so an install looks for the door
// there too.
const Layout& layoutHeld(const std::function<bool(std::string_view name)>& isThere);

// Appends `n` as a record's number field of `width` characters holds it,
// right-aligned with `fill` in front: the net, node and zone filled with
// zeros ("009" in a classic record, "00250" in a wide one), the baud in
// hundreds with spaces (" 96"). A number of more digits is appended whole,
// for the builder to skip or cut.
void appendNumberField(std::string& out, long n, int width, char fill = '0');
// A number field filled with zeros, as a text of its own.
std::string wholeNumberField(long n, int width);
// A stored number as a caller writes it, without its leading zeros ("00250"
// gives "250", "00000" gives "0"); a field of other bytes as it stands,
// its trailing spaces cut.
std::string numberShown(std::string_view field);

}  // namespace hrmd
