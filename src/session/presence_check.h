// The check at start-up that a node database has been built at all.
#pragma once

#include "door/door.h"
#include "nodedb/database_files.h"
#include "nodedb/layout.h"

namespace hrmd {

// Reads the BBS key's group file HMBBS.ALF through to its end. Any failure
// while it is read (missing, denied, unreadable part-way) means "no
// database": it goes to no error trap, is neither retried nor reported.
// Returns when the file was read. Otherwise notes in the door log which
// file could not be read, why and in which directory ("no database:
// HMBBS.ALF not found in /bbs/doors/hrmd/db/current"; in a directory that
// holds `current`, "…; did you mean /bbs/doors/hrmd/db/current?"), shows the
// database-missing notice under the error trap, waits for a key and returns
// the caller to the BBS without the good-bye (never returns). An empty line in the file
// ends the lookup early; the file was readable, so the check passes.
// `recordCount` is the data file's, 0 before it is opened. The files are
// read through `files`.
void checkDatabasePresent(Door& door, DatabaseFiles& files, int recordCount);
// The same for a database of `layout`: its group file of the BBS key
// (HWBBS.ALF for a wide one).
void checkDatabasePresent(Door& door, DatabaseFiles& files, const Layout& layout, int recordCount);

}  // namespace hrmd
