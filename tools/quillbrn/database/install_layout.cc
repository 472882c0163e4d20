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

// Follows links; unknown when the path names no directory.
DirectoryIdentity identityOf(Disk& disk, const fs::path& path) {
  struct stat st {};
  if (disk.status(path, Links::kFollow, st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return {st.st_dev, st.st_ino, true};
}

// A running door holds a shared lock on the data file of its build. An old
// build is removed only while this holds that file's lock exclusively, so
// no door can be in it; a build without a data file has no door in it. A
// data file that cannot be opened or locked keeps its build. Returns 0
// when the build went, EWOULDBLOCK when a door holds it, else why it could
// not be removed.
int removeUnlessInUse(Disk& disk, const fs::path& build) {
  // The data file a door in the build holds: the one the door reads, by
  // the rule it follows.
  const Layout& layout = layoutHeld([&](std::string_view name) {
    struct stat st {};
    const int err = disk.status(build / name, Links::kRefuse, st);
    return err != ENOENT;
  });
  std::unique_ptr<LockFile> data;
  if (const int err = disk.openLockFile(build / layout.dataFileName, false, data);
      err != 0 && err != ENOENT) {
    return err;
  }
  if (data) {
    if (const int err = data->lockExclusively(); err != 0) return err;
  }
  return removeTree(disk, build).value();
}

// Points ROOT/current at the build `name`. The new link is made under a
// fresh unpredictable name (a link never replaces a name) and renamed over
// the old one in one step. A relative target keeps the layout working when
// ROOT is moved or mounted elsewhere.
void switchLink(Disk& disk, const fs::path& root, const std::string& name) {
  const fs::path link = root / kCurrentLink;
  fs::path temp;
  for (int attempt = 0;; ++attempt) {
    temp = temporaryName(root, kCurrentLink);
    const int err = disk.makeLink(name, temp);
    if (err == 0) break;
    if (err != EEXIST || attempt == 99) fail("cannot switch " + link.string(), err);
  }
  if (const int err = disk.rename(temp, link); err != 0) {
    disk.remove(temp);
    fail("cannot switch " + link.string(), err);
  }
}

}  // namespace

// The lock file is opened without following a link, so a link planted in
// its place leads nowhere and no existing file is opened for writing.
InstallLock::InstallLock(Disk& disk, fs::path root) : root_(std::move(root)) {
  const std::error_code ec = createDirectories(disk, root_);
  if (ec) throw BuildError("cannot create " + root_.string() + ": " + ec.message());
  const fs::path path = root_ / ".quillbrn.lock";
  const int opened = disk.openLockFile(path, true, file_);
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
  const fs::path& root = lock.root();
  fs::path link = root / kCurrentLink;
  struct stat st {};
  if (disk.status(link, Links::kRefuse, st) == 0 && !S_ISLNK(st.st_mode)) {
    throw BuildError(link.string() +
                     " exists and is not a symbolic link; move it away so quillbrn can "
                     "manage it");
  }
  // The build doors start in until now, known by what the link leads to:
  // a sysop may have set it by hand as "db-X/" or as a full path.
  InstallResult result;
  const DirectoryIdentity previous = identityOf(disk, link);
  if (disk.status(root, Links::kFollow, st) == 0 && st.st_uid != ::geteuid())
    result.rootOwner = st.st_uid;

  // A fresh directory: two builds in one second get "-2", "-3" ...
  std::string base = buildDirectoryName(now);
  std::string name = base;
  for (int n = 2;; ++n) {
    const int err = disk.makeDirectory(root / name);
    if (err == 0) break;
    if (err != EEXIST || n > 99) fail("cannot create " + (root / name).string(), err);
    name = base + "-" + std::to_string(n);
  }
  result.directory = root / name;
  try {
    writeDatabase(disk, result.directory, files);
    switchLink(disk, root, name);
  } catch (...) {
    removeTree(disk, result.directory);
    throw;
  }
  // The switch is made: from here on a failure must not take the new build
  // away from under ROOT/current.
  makeEntriesLasting(disk, root);

  const DirectoryIdentity fresh = identityOf(disk, result.directory);
  std::vector<std::string> names;
  disk.list(root, names);
  std::vector<KeptBuild> older;
  for (const std::string& entry : names) {
    if (!isBuildDirectoryName(entry)) continue;
    const fs::path path = root / entry;
    if (disk.status(path, Links::kRefuse, st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const DirectoryIdentity identity = identityOf(disk, path);
    if (!identity.known || identity == fresh || identity == previous) continue;
    older.push_back({path, 0, st.st_uid});
  }
  std::sort(older.begin(), older.end(),
            [](const KeptBuild& a, const KeptBuild& b) { return a.path < b.path; });
  for (KeptBuild& build : older) {
    build.err = removeUnlessInUse(disk, build.path);
    if (build.err != 0) result.kept.push_back(build);
  }
  return result;
}

}  // namespace hrmd::quillbrn
