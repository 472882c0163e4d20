// Whether the caller's connection is already at its end as the door starts:
// standard input on /dev/null or an empty file, a pipe whose writer is gone,
// a socket closed before the door came. No caller is there, and the call
// would end at once as if one had hung up.
#pragma once

namespace hrmd {

// True when reading `fd` would find its end before any byte: /dev/null, a
// plain file read to its end, a pipe or terminal that has hung up with
// nothing left in it, a socket whose other end has closed with nothing
// left to read. Looks without waiting and takes nothing from the input, so
// keys a caller has already typed stay for the call. False for a
// descriptor that may still bring a key, and for one it cannot look at.
bool inputAtItsEnd(int fd);

}  // namespace hrmd
