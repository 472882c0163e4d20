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

// The name `name` of `parent` and, for a directory (never a link's
// target), all below it; none when nothing is there. Every directory is
// entered through a descriptor opened without following a link and checked
// to be the one looked at, and every removal is of a name in it, so a
// directory another user swaps for a link midway leads nowhere: the link
// is removed, never what it leads to.
std::error_code removeTree(Directory& parent, const std::string& name);
// Everything below `directory`, which is left, empty.
std::error_code removeContents(Directory& directory);

// Whether both paths lead to one file (links followed); false when either
// is missing.
bool sameFile(Disk& disk, const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace hrmd::quillbrn
