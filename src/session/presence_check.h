// The check at start-up that a node database has been built at all.
#pragma once

namespace hrmd {

struct DoorState;

// Returns when HMBBS.ALF can be read; otherwise shows the database-missing
// notice, waits for a key and returns the caller to the BBS (never returns).
void checkDatabasePresent(DoorState& state);

}  // namespace hrmd
