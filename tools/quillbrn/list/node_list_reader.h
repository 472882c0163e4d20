// Reads the two input formats of the builder into node entries: the
// FidoNet-technology node list (keyword,number,name,location,sysop,phone,
// baud,flags with Zone, Region and Host lines setting the net) and our own
// CSV (net,node,phone,baud,city,bbs,sysop[,last name]).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quillbrn/list/node_entry.h"

namespace hrmd::quillbrn {

enum class InputFormat { kNodeList, kCsv };

// Reads every line of `text`. Comment lines (";" in a node list, "#" in CSV)
// and empty lines are passed over; lines that cannot be read are listed in
// badLines with their numbers (1 for the file's first line) and left out.
NodeListContents readNodeList(std::string_view text, InputFormat format);

// Where entries go as they are read, so that a large list's entries need
// not all be held at once.
struct EntrySink {
  // Each entry, as soon as it is read.
  std::function<void(NodeEntry&&)> take;
  // Asked of each entry once its line number, zone, region, net and node
  // are set and before its texts are read: an entry it says no to is only
  // counted, in NodeListContents::notWanted. Empty: every entry is wanted.
  std::function<bool(const NodeEntry&)> wanted;
};

// The same, but each entry goes to `sink` instead of `entries` (left empty).
NodeListContents readNodeList(std::string_view text, InputFormat format, const EntrySink& sink);

// The last word of a sysop name ("Ann Q. Example" gives "Example"), passing
// over a suffix after it (Jr, Jr., Sr, Sr., II, III, IV in any case), so
// "Gary Williams Jr" is filed under "Williams"; empty for a name without a
// word. A name of a suffix alone keeps it.
std::string lastWordOf(std::string_view name);

}  // namespace hrmd::quillbrn
