// Standard input, output and error as the door needs them before it opens
// anything: a BBS or a script may start it with one of them closed, and the
// first file the door opened would then take that number (its data file as
// standard input, read as the caller's keys).
#pragma once

#include <string>

namespace hrmd {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, and
// leaves the open ones alone. True when all three are open afterwards;
// false with `why` ("standard input is closed and /dev/null cannot be
// opened (No such file or directory)") when one could not be opened.
bool openClosedStandardDescriptors(std::string& why);

}  // namespace hrmd
