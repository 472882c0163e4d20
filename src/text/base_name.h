// The last part of a path, as messages and the log name a file.
#pragma once

#include <string_view>

namespace hrmd {

// What follows the last "/" of `path` ("db/DOOR.SYS" gives "DOOR.SYS"); the
// whole path when it has none. With `backslashToo` a "\" also separates, as
// in the member names of archives packed on DOS.
std::string_view baseName(std::string_view path, bool backslashToo = false);

}  // namespace hrmd
