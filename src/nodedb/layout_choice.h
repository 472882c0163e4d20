// Which layout the database in the door's current directory has, told by
// the names its build wrote: a wide build writes its own data file, which a
// classic build never does, and the door never guesses from file sizes.
#pragma once

#include "host/door_log.h"
#include "nodedb/database_files.h"
#include "nodedb/layout.h"

namespace hrmd {

// The wide layout when its data file (HRMDWIDE.DAT) is there, opened
// through `files` and closed again; the classic layout otherwise. A wide
// data file that is there but cannot be opened is still the wide layout, so
// its open fails with its own report rather than a classic database being
// read in its place. When both data files are there (quillbrn never leaves
// two layouts in one directory; a copy by hand can), the wide one wins, as
// the one that holds every board, and `log` notes one line saying so.
const Layout& layoutInCurrentDirectory(DatabaseFiles& files, DoorLog& log = noDoorLog());

}  // namespace hrmd
