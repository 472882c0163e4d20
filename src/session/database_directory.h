// The directory the door reads its database in, as the sysop named it, for
// the log lines that tell him which file could not be read and where.
#pragma once

#include <string>

namespace hrmd {

// PWD when it names the current directory (a link such as db/current stays
// as it is, as --database or the BBS gave it), else the directory's own
// path. A directory removed since the door entered it has no path any
// more; PWD still says what the sysop named, which tells more than ".".
std::string databaseDirectoryAsNamed();

}  // namespace hrmd
