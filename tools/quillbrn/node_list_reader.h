// Reads the two input formats of the builder into node entries: the
// FidoNet-technology node list (keyword,number,name,location,sysop,phone,
// baud,flags with Zone, Region and Host lines setting the net) and our own
// CSV (net,node,phone,baud,city,bbs,sysop[,last name]).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quillbrn/node_entry.h"

namespace hrmd::quillbrn {

enum class InputFormat { kNodeList, kCsv };

// Splits `text` into lines the way both formats end them: at LF, with a CR
// before it dropped, up to the first Ctrl-Z; in a text without any LF, at
// CR. A last line without an end still counts.
std::vector<std::string_view> splitListLines(std::string_view text);

// Reads every line of `text`. Comment lines (";" in a node list, "#" in CSV)
// and empty lines are passed over; lines that cannot be read are listed in
// badLines with their numbers (1 for the file's first line) and left out.
NodeListContents readNodeList(std::string_view text, InputFormat format);

// The last word of a sysop name ("Ann Q. Example" gives "Example"), passing
// over a suffix after it (Jr, Jr., Sr, Sr., II, III, IV in any case), so
// "Gary Williams Jr" is filed under "Williams"; empty for a name without a
// word. A name of a suffix alone keeps it.
std::string lastWordOf(std::string_view name);

}  // namespace hrmd::quillbrn
