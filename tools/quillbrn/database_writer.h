// Puts a built database on disk so that no door ever reads a half-written
// or mixed one.
//
// writeDatabase writes every file under a temporary name in the directory
// and renames them into place only once all are written, so a failure
// leaves the old database as it was. A door already running in that
// directory keeps its open data file but opens the new index files, so a
// live door should read from an installed layout instead:
//
// installDatabase builds into a fresh directory ROOT/db-<UTC time> and then
// switches the symbolic link ROOT/current to it in one rename. A door
// started in ROOT/current has the old build as its working directory and
// keeps reading it whole; a door started afterwards reads the new one. The
// previous build is kept (doors may still be in it); older ones are removed
// unless a running door still holds the shared lock on their data file.
//
// Every file is created under an unpredictable name that did not exist
// (O_EXCL, O_NOFOLLOW) beside its final name and renamed over it, so no
// file is ever written through a link another user planted.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "quillbrn/index_builder.h"

namespace hrmd::quillbrn {

// Throws BuildError naming the file and the reason; temporary files are
// removed first.
void writeDatabase(const std::filesystem::path& directory, const std::vector<DatabaseFile>& files);

// Writes one file under a temporary name beside it and renames it into
// place. Throws BuildError; on failure the old file is as it was.
void writeFileAtomically(const std::filesystem::path& path, const std::string& contents);

struct InstallResult {
  std::filesystem::path directory;           // the new build, ROOT/db-...
  std::vector<std::filesystem::path> inUse;  // older builds a door still reads, kept
};

// `now` names the new directory. Creates ROOT when missing. Throws
// BuildError, leaving ROOT/current as it was, when the build cannot be
// written or ROOT/current exists and is not a symbolic link.
InstallResult installDatabase(const std::filesystem::path& root,
                              const std::vector<DatabaseFile>& files, std::time_t now);

// "db-20260105-040000" for that UTC time.
std::string buildDirectoryName(std::time_t now);

}  // namespace hrmd::quillbrn
