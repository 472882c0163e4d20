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

// No node list or difference file, plain or packed, comes near this size (a
// FidoNet list is 3 MB); a larger one is refused unread.
constexpr size_t kMaxListFileBytes = size_t{32} << 20;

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
