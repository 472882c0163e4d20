// Reading a file the builder was given or found in a directory. Only a
// regular file is read: a FIFO, a device or a directory is refused before
// anything waits on it, and a file is never read past a bound, so a strange
// file in an inbound directory costs neither a hang nor the machine's
// memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// The most boards a list can bring to a database: the wide layout's record
// capacity (runs/list_build.cc holds the two the same), thirty times
// FidoNet's world list of 1996.
constexpr size_t kListBoardsAtMost = 999999;
// The bytes a node list takes for one board at most: a line of FTS-5000's
// eight fields and its flags, more than twice what the lists of 1996 and
// of today take (about 85 bytes).
constexpr size_t kListBytesPerBoard = 192;
// No node list or difference file, plain or packed, comes near this size: a
// list of kListBoardsAtMost boards at kListBytesPerBoard each, in whole MB
// (the world list of 1996 is 3 MB). A larger one is refused unread. One
// bound for every layout: a classic build takes a world list too, and
// keeps a zone of it.
constexpr size_t kMaxListFileBytes = ((kListBoardsAtMost * kListBytesPerBoard >> 20) + 1) << 20;
static_assert(kMaxListFileBytes == size_t{184} << 20);

// The bytes of `path` on `disk`, read into one buffer sized once from the file's
// size. Throws BuildError ("cannot read PATH: reason") when it cannot be
// opened or read (a read that fails is a failure, never the end of the
// file), when it is not a regular file, a symbolic link included with
// Links::kRefuse, and when it holds more than `largest` bytes.
std::string readFile(Disk& disk, const std::string& path, size_t largest, Links links);

// The same, but none when there is no such file. `opened`, when given, is
// filled with the fstat of the descriptor the bytes were read from (whose
// owner and mode are those of the file read, whatever is at `path` now).
std::optional<std::string> readFileIfPresent(Disk& disk, const std::string& path, size_t largest,
                                             Links links, struct stat* opened = nullptr);

// The same for the file `name` of `directory`, a link there refused.
std::string readFile(Directory& directory, const std::string& name, size_t largest);
std::optional<std::string> readFileIfPresent(Directory& directory, const std::string& name,
                                             size_t largest, struct stat* opened = nullptr);

// At most its first `head` bytes, with the same checks and no bound on the
// file's size.
std::string readFileHead(Disk& disk, const std::string& path, size_t head, Links links);

}  // namespace hrmd::quillbrn
