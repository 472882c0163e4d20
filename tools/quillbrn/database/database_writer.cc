#include "quillbrn/database/database_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "nodedb/layout.h"
#include "nodedb/node_record.h"
#include "nodedb/sort_key.h"
#include "quillbrn/database/group_file_check.h"
#include "quillbrn/disk/disk_paths.h"
#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

constexpr char kCurrentLink[] = "current";
// A position file holds one four-character record number for each record.
constexpr char kBuildPrefix[] = "db-";

std::string reason(int err) {
  return std::strerror(err);
}

[[noreturn]] void fail(const std::string& what, int err) {
  throw BuildError(what + ": " + reason(err));
}

// `target` is the file the bytes are for: messages name it, not the
// temporary name the sysop never chose.
void writeAll(Disk& disk, int fd, const std::string& bytes, const fs::path& target) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = disk.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot write " + target.string(), errno);
    done += static_cast<size_t>(n);
  }
}

// Makes the directory's new entries lasting. A directory this run cannot
// open (write and search rights without read) cannot be synced and is
// passed over; a sync that fails is a failure: the renames may not be on
// the disk.
void syncDirectory(Disk& disk, const fs::path& directory) {
  int fd = disk.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  const int err = disk.fsync(fd) == 0 ? 0 : errno;
  disk.close(fd);
  if (err != 0) fail("cannot write into " + directory.string(), err);
}

// Ten characters from the kernel's random source: a name another user on
// the machine cannot guess (the names are seen in the directory, so no
// seeded generator is used, whose next names could be worked out).
std::string unpredictableSuffix() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[10];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot make a temporary name", errno);
    got += static_cast<size_t>(n);
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

constexpr char kTemporaryMark[] = ".quillbrn-";
constexpr size_t kSuffixLength = 10;

fs::path temporaryName(const fs::path& directory, const std::string& name) {
  return directory / ("." + name + kTemporaryMark + unpredictableSuffix());
}

// ".NAME.quillbrn-" and ten letters or digits: a name only this program
// makes.
bool isTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2) return false;
  std::string_view suffix = name.substr(mark + std::string_view(kTemporaryMark).size());
  return suffix.size() == kSuffixLength && std::all_of(suffix.begin(), suffix.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// A new file under an unpredictable name beside `name`, made by this call:
// O_EXCL and O_NOFOLLOW refuse any name that exists, a planted link
// included, so nothing is ever written through one.
int createTemporary(Disk& disk, const fs::path& directory, const std::string& name,
                    fs::path& path) {
  for (int attempt = 0;; ++attempt) {
    path = temporaryName(directory, name);
    int fd = disk.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == 99)
      fail("cannot write " + (directory / name).string(), errno);
  }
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
  if (disk.stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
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
    return disk.lstat((build / name).c_str(), &st) == 0 || errno != ENOENT;
  });
  const fs::path data = build / layout.dataFileName;
  int fd = disk.open(data.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0 && errno != ENOENT) return errno;
  if (fd >= 0 && disk.flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    disk.close(fd);
    return err;
  }
  const std::error_code ec = removeTree(disk, build);
  if (fd >= 0) disk.close(fd);
  return ec.value();
}

// Points ROOT/current at the build `name`. The new link is made under a
// fresh unpredictable name (symlink never replaces a name) and renamed over
// the old one in one step. A relative target keeps the layout working when
// ROOT is moved or mounted elsewhere.
void switchLink(Disk& disk, const fs::path& root, const std::string& name) {
  const fs::path link = root / kCurrentLink;
  fs::path temp;
  for (int attempt = 0;; ++attempt) {
    temp = temporaryName(root, kCurrentLink);
    if (disk.symlink(name.c_str(), temp.c_str()) == 0) break;
    if (errno != EEXIST || attempt == 99) fail("cannot switch " + link.string(), errno);
  }
  if (disk.rename(temp.c_str(), link.c_str()) != 0) {
    int err = errno;
    disk.unlink(temp.c_str());
    fail("cannot switch " + link.string(), err);
  }
}

}  // namespace

// The lock file is opened read-only without following a link, so a link
// planted in its place leads nowhere and no existing file is opened for
// writing; flock needs no more than that.
InstallLock::InstallLock(Disk& disk, fs::path root) : disk_(disk), root_(std::move(root)) {
  const std::error_code ec = createDirectories(disk_, root_);
  if (ec) throw BuildError("cannot create " + root_.string() + ": " + ec.message());
  fs::path path = root_ / ".quillbrn.lock";
  fd_ = disk_.open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd_ < 0 && errno == ELOOP) {
    throw BuildError(path.string() +
                     " is a symbolic link; remove it so quillbrn can lock the install");
  }
  if (fd_ < 0) fail("cannot create " + path.string(), errno);
  struct stat st {};
  if (disk_.fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    disk_.close(fd_);
    throw BuildError(path.string() +
                     " is not a plain file; remove it so quillbrn can lock the install");
  }
  // Readable by all, so an install run as another user can take the lock
  // too; only its owner can set that, and the lock works all the same.
  if (st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0644) disk_.fchmod(fd_, 0644);
  if (disk_.flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    disk_.close(fd_);
    if (err == EWOULDBLOCK) {
      throw BuildError("another quillbrn is installing into " + root_.string() +
                       "; nothing written");
    }
    fail("cannot lock " + path.string(), err);
  }
}

InstallLock::~InstallLock() {
  disk_.close(fd_);
}

bool isWholeDatabase(Disk& disk, const fs::path& directory, bool withTelnetFile) {
  return isWholeDatabase(disk, directory, withTelnetFile, kClassicLayout);
}

bool isWholeDatabase(Disk& disk, const fs::path& directory, bool withTelnetFile,
                     const Layout& layout) {
  auto sizeOf = [&](const std::string& name) -> std::optional<off_t> {
    struct stat st {};
    if (disk.stat((directory / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return std::nullopt;
    return st.st_size;
  };
  const std::optional<off_t> data = sizeOf(std::string(layout.dataFileName));
  if (!data || *data == 0 || *data % layout.recordLength != 0) return false;
  const off_t records = *data / layout.recordLength;
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    if (sizeOf(layout.positionFileName(key)) != records * layout.positionEntryLength) return false;
    if (!isSoundGroupFile(disk, directory / layout.groupFileName(key), key,
                          static_cast<int>(records), layout)) {
      return false;
    }
  }
  return !withTelnetFile ||
         sizeOf(std::string(layout.telnetFileName)) == records * kTelnetEntryLength;
}

int removeStaleTemporaries(Disk& disk, const fs::path& directory, std::time_t now) {
  int removed = 0;
  std::vector<std::string> names;
  disk.listDirectory(directory.c_str(), names);
  for (const std::string& name : names) {
    if (!isTemporaryName(name)) continue;
    const fs::path path = directory / name;
    struct stat st {};
    if (disk.lstat(path.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    if (st.st_uid != ::geteuid() || st.st_mtime > now - kStaleAfterSeconds) continue;
    if (disk.unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

PendingFile::PendingFile(Disk& disk, const fs::path& path, const std::string& bytes,
                         Readers readers)
    : disk_(&disk), path_(path) {
  const fs::path directory = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  written_ = directory / path.filename();
  fd_ = createTemporary(disk, directory, path.filename().string(), temp_);
  try {
    if (readers == Readers::kAll && disk.fchmod(fd_, 0644) != 0)
      fail("cannot write " + written_.string(), errno);
    writeAll(disk, fd_, bytes, written_);
    if (disk.fstat(fd_, &stat_) != 0) fail("cannot write " + written_.string(), errno);
  } catch (...) {
    discard();
    throw;
  }
  // Only a start, and at best: the wait, and any failure, are
  // waitUntilOnDisk's.
  disk.startWriteback(fd_);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : disk_(other.disk_),
      path_(std::move(other.path_)),
      written_(std::move(other.written_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      stat_(other.stat_),
      temporaryLeft_(std::exchange(other.temporaryLeft_, false)),
      waiting_(std::move(other.waiting_)) {}

PendingFile::~PendingFile() {
  discard();
}

void PendingFile::discard() {
  if (waiting_.valid()) waiting_.wait();  // its thread is done with the file
  if (fd_ >= 0) disk_->close(fd_);
  fd_ = -1;
  if (temporaryLeft_) disk_->unlink(temp_.c_str());
  temporaryLeft_ = false;
}

void PendingFile::waitInBackground() {
  const int fd = fd_;
  Disk* disk = disk_;
  try {
    waiting_ =
        std::async(std::launch::async, [disk, fd] { return disk->fsync(fd) == 0 ? 0 : errno; });
  } catch (const std::system_error&) {
    // No thread to be had: waitUntilOnDisk waits itself.
  }
}

void PendingFile::waitUntilOnDisk() {
  if (fd_ < 0) return;
  int err = 0;
  if (waiting_.valid()) {
    err = waiting_.get();
  } else if (disk_->fsync(fd_) != 0) {
    err = errno;
  }
  if (disk_->close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (err != 0) {
    discard();
    fail("cannot write " + written_.string(), err);
  }
}

void PendingFile::putInPlace() {
  waitUntilOnDisk();
  if (disk_->rename(temp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    discard();
    fail("cannot rename into " + path_.string(), err);
  }
  temporaryLeft_ = false;
}

void PendingFile::commit() {
  putInPlace();
  syncDirectory(*disk_, path_.parent_path().empty() ? fs::path(".") : path_.parent_path());
}

// The data file of either layout, which goes in last.
static bool isDataFile(const std::string& name) {
  return name == kClassicLayout.dataFileName || name == kWideLayout.dataFileName;
}

void writeDatabase(Disk& disk, const fs::path& directory, const std::vector<DatabaseFile>& files) {
  struct stat st {};
  if (disk.stat(directory.c_str(), &st) != 0)
    fail("cannot write into " + directory.string(), errno);
  if (!S_ISDIR(st.st_mode)) fail("cannot write into " + directory.string(), ENOTDIR);
  // Every file is written before any is waited for, so the disk writes
  // them all at once; every one is on the disk before any is renamed. A
  // failure removes the temporary files of those not yet renamed.
  std::vector<PendingFile> pending;
  pending.reserve(files.size());
  for (const DatabaseFile& f : files)
    pending.emplace_back(disk, directory / f.name, f.contents, Readers::kAll);
  for (PendingFile& file : pending) file.waitUntilOnDisk();
  // The data file goes last: the door's presence check looks for the
  // group files, and its open of HRMD.DAT then finds the new one. A
  // rename replaces whatever has the final name, a link included, and
  // never writes through it.
  for (size_t i = files.size(); i-- > 0;) {
    if (!isDataFile(files[i].name)) pending[i].putInPlace();
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (isDataFile(files[i].name)) pending[i].putInPlace();
  }
  syncDirectory(disk, directory);
}

struct stat writeFileAtomically(Disk& disk, const fs::path& path, const std::string& contents,
                                Readers readers) {
  PendingFile file(disk, path, contents, readers);
  file.commit();
  return file.written();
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
  if (disk.lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    throw BuildError(link.string() +
                     " exists and is not a symbolic link; move it away so quillbrn can "
                     "manage it");
  }
  // The build doors start in until now, known by what the link leads to:
  // a sysop may have set it by hand as "db-X/" or as a full path.
  InstallResult result;
  const DirectoryIdentity previous = identityOf(disk, link);
  if (disk.stat(root.c_str(), &st) == 0 && st.st_uid != ::geteuid()) result.rootOwner = st.st_uid;

  // A fresh directory: two builds in one second get "-2", "-3" ...
  std::string base = buildDirectoryName(now);
  std::string name = base;
  for (int n = 2; makePublicDirectory(disk, root / name) != 0; ++n) {
    if (errno != EEXIST || n > 99) fail("cannot create " + (root / name).string(), errno);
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
  syncDirectory(disk, root);

  const DirectoryIdentity fresh = identityOf(disk, result.directory);
  std::vector<std::string> names;
  disk.listDirectory(root.c_str(), names);
  std::vector<KeptBuild> older;
  for (const std::string& entry : names) {
    if (!isBuildDirectoryName(entry)) continue;
    const fs::path path = root / entry;
    if (disk.lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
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
