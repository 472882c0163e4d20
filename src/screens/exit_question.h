// The exit question the main menu and the browser ask before the good-bye.
#pragma once

namespace hrmd {

class Door;

enum class ExitAnswer { kLeave, kStay };

// Asks "Are you sure you want to exit Harrowmeldine?" and waits for Y or N
// (either case); every other key is ignored but restarts the idle timer.
// Leaves the "Press (Y) or (N)" line unended: the next screen clears. An
// idle time-out ends the wait through EndOfCall{kIdleTimeOut}, which the
// screen loop turns into the good-bye.
ExitAnswer confirmExit(Door& door);

}  // namespace hrmd
