// How the builder knows a node list or a difference file, whatever the
// network named it (fsxNet's FSXNET.233, and FSXNET.Z33, a ZIP of it): by
// its first line, the header every list carries (";A FidoNet Nodelist for
// Friday, May 2, 2014 -- Day number 122 : 22374") and every difference
// file repeats, its first line being the old list's; and by the names
// FTS-5000 gives them (NODELIST.*, NODEDIFF.*), which a list whose first
// line is damaged or missing still bears.
#pragma once

#include <string_view>

namespace hrmd::quillbrn {

// Whether `firstLine` is a list's header: a comment line (";" first)
// stating its day number ("Day number 233", any case). The date and the
// checksum it states are read, and warned about, when the list is used.
bool isListHeader(std::string_view firstLine);

// Whether a file or member is named like a node list or a difference file
// (NODELIST.* or NODEDIFF.*, any case, in any folder of an archive).
bool isListMemberName(std::string_view name);

// Whether the file `name`, whose bytes begin with `start` (its first line
// at least), is a node list or a difference file by either rule.
bool isListOrDifference(std::string_view name, std::string_view start);

// How a message names what a list's first line holds.
constexpr char kListHeaderText[] = "\";A ... Day number NNN : CRC\"";

}  // namespace hrmd::quillbrn
