// Node lists for tests, with the first line stating the right checksum, so
// a test sees the builder's checksum warning only when it asks for one.
#pragma once

#include <string>
#include <string_view>

#include "quillbrn/intake/node_list_checksum.h"

namespace hrmd::testing {

// `title` is the first line up to its checksum; `body` the lines after it,
// each ended by CR LF. The list ends with Ctrl-Z.
inline std::string checkedNodeList(std::string_view title, std::string_view body) {
  std::string list(title);
  list += " : " + quillbrn::checksumText(quillbrn::crc16(body)) + "\r\n";
  list += body;
  list += '\x1a';
  return list;
}

}  // namespace hrmd::testing
