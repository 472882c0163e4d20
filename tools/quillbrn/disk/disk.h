// The builder's one way to the file system, at the level its runs think
// in: whole files read, new files written through an object that appends,
// syncs and closes, and names looked at, renamed, removed, made, listed and
// locked. Handed to the runs by reference, so that a test can fail any one
// call (tests/quillbrn/failing_disk.h wraps the real disk); only main makes
// the real one (PosixDisk), in which the system's loops (EINTR, short
// counts) and its open flags live once.
//
// Every call returns 0, or the errno value of its failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hrmd::quillbrn {

// Whether a symbolic link at the path's last name is followed: yes for a
// file the sysop named on the command line, no for one the builder found
// or will replace, so a link planted in a shared directory leads nowhere.
enum class Links { kFollow, kRefuse };

// Who may read a file written: as the umask says, or everyone (0644, the
// database's files, which doors run as another user read).
enum class Readers { kAsUmaskSays, kAll };

// A new file on its way to the disk: its bytes appended in order, then
// synced and closed, each of which can fail (close included: NFS reports a
// lost write there). Destroyed while open, it is closed and that close's
// outcome dropped: a caller that cares calls close().
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Every byte, or a failure.
  virtual int append(std::string_view bytes) = 0;
  // Sets the disk to work on the bytes without waiting: best effort.
  virtual void startWriteback() = 0;
  // Returns once the bytes are on the disk. May be called on another
  // thread than the one that appended, while that one goes on with other
  // work (never with this file).
  virtual int sync() = 0;
  // The file as it now is: its inode, size and modification time.
  virtual int status(struct stat& st) = 0;
  virtual int close() = 0;
};

// A file held open for the lock on it (flock), which ends when the object
// goes: the install's lock file, an old build's data file.
class LockFile {
 public:
  virtual ~LockFile() = default;
  // The file opened, whatever is at its path now.
  virtual int status(struct stat& st) = 0;
  // Mode 0644: readable by all (only its owner can set it).
  virtual int makeReadableByAll() = 0;
  // Takes the lock exclusively without waiting: EWOULDBLOCK while another
  // process holds it, shared or exclusive.
  virtual int lockExclusively() = 0;
};

// How much of a file readFile reads: the whole file, refused unread when
// it is larger than `bytes`; or at most its first `bytes`, whatever its
// size.
struct ReadLimit {
  enum class Kind { kWhole, kHead };
  Kind kind;
  size_t bytes;
  static ReadLimit whole(size_t largest) { return {Kind::kWhole, largest}; }
  static ReadLimit head(size_t first) { return {Kind::kHead, first}; }
};

// What readFile found. `err` is 0 when the file was read or refused by its
// kind or size; else why it could not be opened or read (ENOENT: nothing
// there). A read that fails is a failure, never the end of the file.
struct FileRead {
  enum class Refused {
    kNo,
    kLink,        // a symbolic link, with Links::kRefuse
    kNotRegular,  // opened, but no regular file (`opened` says what)
    kTooLarge,    // larger than a whole read's limit
  };
  int err = 0;
  Refused refused = Refused::kNo;
  // The descriptor's fstat, once opened: the owner and mode of the file
  // read, whatever is at the path now.
  struct stat opened {};
  std::string bytes;  // fewer than its size only when cut short meanwhile
};

// An open directory, reached once: every call on it works on a name in
// that directory, never on a path resolved again, and follows no link at
// the name, so a component another user swaps for a link afterwards leads
// nowhere. What is removed or written inside a directory another user can
// write is reached this way.
class Directory {
 public:
  virtual ~Directory() = default;
  // The path it was opened by, for messages only.
  virtual const std::filesystem::path& shownPath() const = 0;
  // The directory opened itself: its owner, device and inode.
  virtual int status(struct stat& st) = 0;
  // A name in it (a link there is the link).
  virtual int statusOf(const std::string& name, struct stat& st) = 0;
  // As Disk::readFile with Links::kRefuse.
  virtual FileRead readFile(const std::string& name, ReadLimit limit) = 0;
  // As Disk::createFile.
  virtual int createFile(const std::string& name, Readers readers,
                         std::unique_ptr<WritableFile>& file) = 0;
  // As Disk::openLockFile.
  virtual int openLockFile(const std::string& name, bool create,
                           std::unique_ptr<LockFile>& file) = 0;
  // A directory in it, a link there refused (ELOOP, or ENOTDIR).
  virtual int openDirectory(const std::string& name, std::unique_ptr<Directory>& directory) = 0;
  // As Disk::makeDirectory.
  virtual int makeDirectory(const std::string& name) = 0;
  // Both names in this directory.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // A name that is no directory: a file or a link (never its target).
  virtual int remove(const std::string& name) = 0;
  virtual int removeDirectory(const std::string& name) = 0;
  virtual int makeLink(const std::string& target, const std::string& name) = 0;
  virtual int list(std::vector<std::string>& names) = 0;
  // Makes the directory's new entries lasting; a failure means its renames
  // may not be on the disk.
  virtual int sync() = 0;
};

class Disk {
 public:
  // The directory at `path`: a link at its last name is followed only with
  // Links::kFollow (a directory the sysop named). ENOTDIR for anything else.
  virtual int openDirectory(const std::filesystem::path& path, Links links,
                            std::unique_ptr<Directory>& directory) = 0;

  virtual ~Disk() = default;

  // Reads `path`, only when it is a regular file: a FIFO, a device or a
  // directory is refused before anything waits on it.
  virtual FileRead readFile(const std::filesystem::path& path, ReadLimit limit, Links links) = 0;
  // A new file at `path`, made by this call: a name that exists, a link
  // included, is refused (EEXIST), so nothing is ever written through a
  // name another user made. With Readers::kAll it is 0644 whatever the
  // umask.
  virtual int createFile(const std::filesystem::path& path, Readers readers,
                         std::unique_ptr<WritableFile>& file) = 0;
  // Opens `path` for its lock without following a link there (ELOOP) and
  // without waiting on a FIFO; `create` makes it (0644 less the umask)
  // when missing.
  virtual int openLockFile(const std::filesystem::path& path, bool create,
                           std::unique_ptr<LockFile>& file) = 0;

  // stat, or lstat with Links::kRefuse.
  virtual int status(const std::filesystem::path& path, Links links, struct stat& st) = 0;
  // Replaces whatever has the name `to`, a link included, never writing
  // through it.
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // A name that is no directory: a file or a link (never its target).
  virtual int remove(const std::filesystem::path& path) = 0;
  // A symbolic link at `path` (which must not exist) leading to `target`.
  virtual int makeLink(const std::string& target, const std::filesystem::path& path) = 0;

  // The directory `path`, mode 0755 whatever the umask: the database is a
  // public list, and doors run as another user than the builder may.
  // EEXIST when something is there; a directory whose mode could not be
  // set is removed again.
  virtual int makeDirectory(const std::filesystem::path& path) = 0;
  // An empty directory.
  virtual int removeDirectory(const std::filesystem::path& path) = 0;
  // The names in a directory, "." and ".." left out, in no order; on a
  // failure `names` as far as it was read.
  virtual int list(const std::filesystem::path& path, std::vector<std::string>& names) = 0;
  // Whether this user may make and remove names in the directory `path`,
  // by the kernel's own rules (groups and ACLs included): 0, or EACCES.
  virtual int mayWriteInto(const std::filesystem::path& path) = 0;
  // Makes a directory's new entries lasting. A directory this run cannot
  // open (write and search rights without read) cannot be synced and is
  // passed over (0); a sync that fails is a failure: its renames may not
  // be on the disk.
  virtual int syncDirectory(const std::filesystem::path& path) = 0;
};

}  // namespace hrmd::quillbrn
