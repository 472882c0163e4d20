// Whole paths and trees done with a Disk's calls, as std::filesystem does
// them with the system's: each returns the error of the call that failed.
#pragma once

#include <filesystem>
#include <system_error>

#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// Makes the directory `path` mode 0755 whatever the umask: the database is
// a public list, and doors run as another user than the builder may. 0, or
// -1 with errno set (EEXIST when something is there); a directory whose
// mode could not be set is removed again.
int makePublicDirectory(Disk& disk, const std::filesystem::path& path);

// `path` and every missing directory above it, each made as
// makePublicDirectory makes it; none when it is a directory already,
// ENOTDIR when it is something else.
std::error_code createDirectories(Disk& disk, const std::filesystem::path& path);

// `path` and, for a directory (never a link's target), all below it; none
// when nothing is there.
std::error_code removeTree(Disk& disk, const std::filesystem::path& path);

// Whether both paths lead to one file (links followed); false when either
// is missing.
bool sameFile(Disk& disk, const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace hrmd::quillbrn
