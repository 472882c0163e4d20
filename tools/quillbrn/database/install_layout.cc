#include "quillbrn/database/install_layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "nodedb/layout.h"
#include "quillbrn/database/database_writer.h"
#include "quillbrn/disk/disk_paths.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

constexpr char kCurrentLink[] = "current";
constexpr char kLockName[] = ".quillbrn.lock";
constexpr char kBuildPrefix[] = "db-";

[[noreturn]] void fail(const std::string& what, int err) {
  throw BuildError(what + ": " + std::strerror(err));
}

// Only directories this program names are ever removed.
bool isBuildDirectoryName(const std::string& name) {
  if (name.rfind(kBuildPrefix, 0) != 0) return false;
  for (char c : name.substr(3)) {
    if (!(c >= '0' && c <= '9') && c != '-') return false;
  }
  return name.size() >= std::string("db-YYYYMMDD-HHMMSS").size();
}

// Which directory a path names, whatever the text that leads there
// ("db-X", "db-X/", "./db-X" or a full path are one directory).
struct DirectoryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
  bool operator==(const DirectoryIdentity& o) const {
    return known && o.known && device == o.device && inode == o.inode;
  }
};

DirectoryIdentity identityOf(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return {};
  return {st.st_dev, st.st_ino, true};
}

// Follows links; unknown when the path names no directory.
DirectoryIdentity identityOf(Disk& disk, const fs::path& path) {
  struct stat st {};
  if (disk.status(path, Links::kFollow, st) != 0) return {};
  return identityOf(st);
}

DirectoryIdentity identityOf(Directory& directory) {
  struct stat st {};
  if (directory.status(st) != 0) return {};
  return identityOf(st);
}

// A running door holds a shared lock on the data file of its build. An old
// build is removed only while this holds that file's lock exclusively, so
// no door can be in it; a build without a data file has no door in it. A
// data file that cannot be opened or locked keeps its build. Returns 0
// when the build went, EWOULDBLOCK when a door holds it, else why it could
// not be removed. `seen` is the build as the listing of ROOT found it: a
// directory put in its place since is not the one to remove.
int removeUnlessInUse(Directory& root, const std::string& name, const struct stat& seen) {
  std::unique_ptr<Directory> build;
  if (const int err = root.openDirectory(name, build); err != 0) return err;
  if (!(identityOf(*build) == identityOf(seen))) return ESTALE;
  // The data file a door in the build holds: the one the door reads, by
  // the rule it follows.
  const Layout& layout = layoutHeld([&](std::string_view file) {
    struct stat st {};
    return build->statusOf(std::string(file), st) != ENOENT;
  });
  std::unique_ptr<LockFile> data;
  if (const int err = build->openLockFile(std::string(layout.dataFileName), false, data);
      err != 0 && err != ENOENT) {
    return err;
  }
  if (data) {
    if (const int err = data->lockExclusively(); err != 0) return err;
  }
  if (const std::error_code ec = removeContents(*build)) return ec.value();
  return root.removeDirectory(name);
}

// Removes a new build that failed, through its own descriptor, and its
// name in ROOT only while that still names it.
void removeFailedBuild(Directory& root, const std::string& name, Directory& build) {
  removeContents(build);
  struct stat st {};
  if (root.statusOf(name, st) == 0 && identityOf(st) == identityOf(build)) {
    root.removeDirectory(name);
  }
}

// Points ROOT/current at the build `name`. The new link is made under a
// fresh unpredictable name (a link never replaces a name) and renamed over
// the old one in one step. A relative target keeps the layout working when
// ROOT is moved or mounted elsewhere.
void switchLink(Directory& root, const std::string& name) {
  const fs::path link = root.shownPath() / kCurrentLink;
  std::string temp;
  for (int attempt = 0;; ++attempt) {
    temp = temporaryName(kCurrentLink);
    const int err = root.makeLink(name, temp);
    if (err == 0) break;
    if (err != EEXIST || attempt == 99) fail("cannot switch " + link.string(), err);
  }
  if (const int err = root.rename(temp, kCurrentLink); err != 0) {
    root.remove(temp);
    fail("cannot switch " + link.string(), err);
  }
}

// A fresh directory for the build, opened: two builds in one second get
// "-2", "-3" ... The directory opened must be the one just made: this
// user's and empty. Another user who can write ROOT could otherwise put a
// directory (or a link to one) of his choosing in its place between the
// two steps, and have the build's files written there.
std::unique_ptr<Directory> makeBuildDirectory(Directory& root, std::time_t now, std::string& name) {
  const std::string base = buildDirectoryName(now);
  name = base;
  for (int n = 2;; ++n) {
    const int err = root.makeDirectory(name);
    if (err == 0) break;
    // Made, and gone or a link by the time its mode was set: another user
    // who can write ROOT swapped it.
    const bool swapped = err == ENOTDIR || err == ELOOP || err == ENOENT;
    if (err != EEXIST || n > 99) {
      fail("cannot create " + (root.shownPath() / name).string() +
               (swapped ? " (it was replaced as it was made)" : ""),
           err);
    }
    name = base + "-" + std::to_string(n);
  }
  const fs::path shown = root.shownPath() / name;
  std::unique_ptr<Directory> build;
  if (const int err = root.openDirectory(name, build); err != 0) {
    fail("cannot create " + shown.string() + " (it was replaced as it was made)", err);
  }
  struct stat st {};
  std::vector<std::string> names;
  if (build->status(st) != 0 || st.st_uid != ::geteuid() || build->list(names) != 0 ||
      !names.empty()) {
    throw BuildError(shown.string() +
                     " was replaced by another directory as quillbrn made it (another user can "
                     "write into " +
                     root.shownPath().string() + "); nothing written");
  }
  return build;
}

}  // namespace

// The lock file is opened without following a link, so a link planted in
// its place leads nowhere and no existing file is opened for writing.
InstallLock::InstallLock(Disk& disk, fs::path root) : root_(std::move(root)) {
  const std::error_code ec = createDirectories(disk, root_);
  if (ec) throw BuildError("cannot create " + root_.string() + ": " + ec.message());
  if (const int err = disk.openDirectory(root_, Links::kFollow, directory_); err != 0)
    fail("cannot create " + root_.string(), err);
  const fs::path path = root_ / kLockName;
  const int opened = directory_->openLockFile(kLockName, true, file_);
  if (opened == ELOOP) {
    throw BuildError(path.string() +
                     " is a symbolic link; remove it so quillbrn can lock the install");
  }
  if (opened != 0) fail("cannot create " + path.string(), opened);
  struct stat st {};
  if (file_->status(st) != 0 || !S_ISREG(st.st_mode)) {
    throw BuildError(path.string() +
                     " is not a plain file; remove it so quillbrn can lock the install");
  }
  // Readable by all, so an install run as another user can take the lock
  // too; only its owner can set that, and the lock works all the same.
  if (st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0644) file_->makeReadableByAll();
  if (const int err = file_->lockExclusively(); err != 0) {
    if (err == EWOULDBLOCK) {
      throw BuildError("another quillbrn is installing into " + root_.string() +
                       "; nothing written");
    }
    fail("cannot lock " + path.string(), err);
  }
}

std::string buildDirectoryName(std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char name[40];
  std::strftime(name, sizeof name, "db-%Y%m%d-%H%M%S", &utc);
  return name;
}

InstallResult installDatabase(Disk& disk, const InstallLock& lock,
                              const std::vector<DatabaseFile>& files, std::time_t now) {
  Directory& root = lock.directory();
  const fs::path link = lock.root() / kCurrentLink;
  struct stat st {};
  if (root.statusOf(kCurrentLink, st) == 0 && !S_ISLNK(st.st_mode)) {
    throw BuildError(link.string() +
                     " exists and is not a symbolic link; move it away so quillbrn can "
                     "manage it");
  }
  // The build doors start in until now, known by what the link leads to:
  // a sysop may have set it by hand as "db-X/" or as a full path.
  InstallResult result;
  const DirectoryIdentity previous = identityOf(disk, link);
  if (root.status(st) == 0 && st.st_uid != ::geteuid()) result.rootOwner = st.st_uid;

  std::string name;
  std::unique_ptr<Directory> build = makeBuildDirectory(root, now, name);
  result.directory = lock.root() / name;
  try {
    writeDatabase(*build, files);
    // The link goes by the build's name: it must still name this build.
    struct stat named {};
    if (root.statusOf(name, named) != 0 || !(identityOf(named) == identityOf(*build))) {
      throw BuildError(result.directory.string() +
                       " was moved away as quillbrn wrote it (another user can write into " +
                       lock.root().string() + "); " + link.string() + " is left as it was");
    }
    switchLink(root, name);
  } catch (...) {
    removeFailedBuild(root, name, *build);
    throw;
  }
  // The switch is made: from here on a failure must not take the new build
  // away from under ROOT/current.
  makeEntriesLasting(root);

  const DirectoryIdentity fresh = identityOf(*build);
  std::vector<std::string> names;
  root.list(names);
  struct Older {
    KeptBuild kept;
    std::string name;
    struct stat seen;
  };
  std::vector<Older> older;
  for (const std::string& entry : names) {
    if (!isBuildDirectoryName(entry)) continue;
    if (root.statusOf(entry, st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const DirectoryIdentity identity = identityOf(st);
    if (identity == fresh || identity == previous) continue;
    older.push_back({{lock.root() / entry, 0, st.st_uid}, entry, st});
  }
  std::sort(older.begin(), older.end(),
            [](const Older& a, const Older& b) { return a.kept.path < b.kept.path; });
  for (Older& old : older) {
    // Another user's build is his to remove: as root, quillbrn would
    // otherwise remove whatever he put in it.
    old.kept.err = old.kept.owner != ::geteuid() ? KeptBuild::kAnotherUsers
                                                 : removeUnlessInUse(root, old.name, old.seen);
    if (old.kept.err != 0) result.kept.push_back(old.kept);
  }
  result.build = std::move(build);
  return result;
}

}  // namespace hrmd::quillbrn
