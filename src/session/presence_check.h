// The check at start-up that a node database has been built at all.
#pragma once

namespace hrmd {

struct CallState;

// Reads the BBS key's group file HMBBS.ALF through to its end under a
// temporary failure handler, so that any failure while it is read (missing,
// denied, unreadable part-way) means "no database" instead of going to the
// program-wide trap. Returns, with the program-wide trap in force again,
// when the file was read. Otherwise shows the database-missing notice under
// the program-wide trap, waits for a key and returns the caller to the BBS
// without the good-bye (never returns). An empty line in the file ends the
// lookup early; the file was readable, so the check passes.
void checkDatabasePresent(CallState& state);

}  // namespace hrmd
