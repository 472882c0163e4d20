// The door's four pages of help.
#pragma once

namespace hrmd {

class Door;

// Shows the help with its more prompts and its closing prompt; returns when
// the caller ends it. An idle time-out at the closing prompt ends the call
// through EndOfCall.
void showHelp(Door& door);

}  // namespace hrmd
