// Installs a built database so that no door ever reads a half-written or
// mixed one, and no door loses the build it is in: installDatabase builds
// into a fresh directory ROOT/db-<UTC time> and then switches the symbolic
// link ROOT/current to it in one rename. A door started in ROOT/current has
// the old build as its working directory and keeps reading it whole; a
// door started afterwards reads the new one. The previous build is kept
// (doors may still be in it); older ones are removed unless a running door
// still holds the shared lock on their data file.
//
// Everything an install writes or removes in ROOT is reached through a
// descriptor of ROOT opened once, and of each build through one opened
// without following a link: another user who can write ROOT (the BBS's
// user, when root's cron builds) can neither turn a removal onto files
// elsewhere nor lead the new build's files there. Only the running user's
// own old builds are removed.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillbrn/database/index_builder.h"
#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// Held for the whole of a run that installs into ROOT, from before it
// looks at any list: two installs at once (cron and a sysop by hand) could
// each remove the other's new build, so the second stops at once instead.
// Creates ROOT when missing. Throws BuildError ("another quillbrn is
// installing into ROOT; nothing written") while another run holds it, and
// when ROOT/.quillbrn.lock is a link or not a plain file.
class InstallLock {
 public:
  InstallLock(Disk& disk, std::filesystem::path root);
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // ROOT, opened once.
  Directory& directory() const { return *directory_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<Directory> directory_;
  std::unique_ptr<LockFile> file_;
};

// An older build an install left where it is.
struct KeptBuild {
  // err for a build of another user's, which is never removed.
  static constexpr int kAnotherUsers = -1;
  std::filesystem::path path;
  // EWOULDBLOCK: a door holds it; kAnotherUsers; else why it could not be
  // removed.
  int err = 0;
  uid_t owner = 0;  // the build directory's
};

struct InstallResult {
  std::filesystem::path directory;   // the new build, ROOT/db-...
  std::unique_ptr<Directory> build;  // the new build, opened
  std::vector<KeptBuild> kept;       // older builds not removed, by path
  // ROOT's owner, when another user than this run's: its builds are this
  // run's, which an install run as that user cannot remove.
  std::optional<uid_t> rootOwner;
};

// Installs into the root `lock` holds; `now` names the new directory.
// Throws BuildError, leaving ROOT/current as it was, when the build cannot
// be written, when the directory made for it is another by the time it is
// opened (no longer empty, or not this user's), or when ROOT/current exists
// and is not a symbolic link; a failed sync of ROOT once the link is
// switched throws with the new build in place.
InstallResult installDatabase(Disk& disk, const InstallLock& lock,
                              const std::vector<DatabaseFile>& files, std::time_t now);

// "db-20260105-040000" for that UTC time.
std::string buildDirectoryName(std::time_t now);

}  // namespace hrmd::quillbrn
