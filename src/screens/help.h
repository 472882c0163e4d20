// The door's four pages of help.
#pragma once

namespace hrmd {

class Door;

// Shows the help: the title and page 1, then at each page break the host's
// more prompt ("N" ends the help, "C" runs the remaining pages without
// stopping and skips the closing prompt, any other answer shows the title
// and the next page), and after page 4 the closing prompt, where Enter
// repeats the help from page 1 and E or e ends it. Returns when the caller
// ends the help; the caller draws its own screen again. An idle time-out at
// the closing prompt ends the call through EndOfCall{kIdleTimeOut}.
void showHelp(Door& door);

// Clears the screen and shows the help's title, centred, in the colour the
// previous output left current, then one empty line.
void showHelpTitle(Door& door);

}  // namespace hrmd
