// Whole paths and trees done with a Disk's calls, as std::filesystem does
// them with the system's: each returns the error of the call that failed.
#pragma once

#include <filesystem>
#include <system_error>

#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// `path` and every missing directory above it, each made as
// Disk::makeDirectory makes it; none when it is a directory already,
// ENOTDIR when it is something else.
std::error_code createDirectories(Disk& disk, const std::filesystem::path& path);

// `path` and, for a directory (never a link's target), all below it; none
// when nothing is there.
std::error_code removeTree(Disk& disk, const std::filesystem::path& path);

// Whether both paths lead to one file (links followed); false when either
// is missing.
bool sameFile(Disk& disk, const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace hrmd::quillbrn
