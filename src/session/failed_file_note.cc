#include "session/failed_file_note.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "errors/error_numbers.h"

namespace hrmd {

FailedFileNote::FailedFileNote(DatabaseFiles& files, DoorLog& log,
                               std::function<std::string()> directory)
    : files_(files), log_(log), directory_(std::move(directory)) {}

void FailedFileNote::failed(const std::string& name, int err) {
  last_ = Failure{
      name,
      err == ENOENT ? "not found" : "cannot be read (" + std::string(std::strerror(err)) + ")",
      errorNumberFromErrno(err)};
}

std::string FailedFileNote::nameOf(int fd) const {
  const auto it = names_.find(fd);
  return it == names_.end() ? std::string() : it->second;
}

// Each call hands on the result and errno of the real one; the callers
// read errno after a failure.

int FailedFileNote::Watch::open(const char* name) {
  const int fd = owner_.files_.open(name);
  if (fd < 0) {
    const int err = errno;
    owner_.failed(name, err);
    errno = err;
    return fd;
  }
  owner_.names_[fd] = name;
  owner_.last_.reset();
  return fd;
}

ssize_t FailedFileNote::Watch::pread(int fd, void* buffer, size_t count, off_t offset) {
  const ssize_t got = owner_.files_.pread(fd, buffer, count, offset);
  if (got < 0) {
    const int err = errno;
    owner_.failed(owner_.nameOf(fd), err);
    errno = err;
  } else {
    owner_.last_.reset();
  }
  return got;
}

int FailedFileNote::Watch::fstat(int fd, struct stat* st) {
  const int result = owner_.files_.fstat(fd, st);
  if (result != 0) {
    const int err = errno;
    owner_.failed(owner_.nameOf(fd), err);
    errno = err;
  } else if (!S_ISREG(st->st_mode)) {
    // The database's files are taken only when they are plain files: a
    // look that finds a directory or a FIFO fails the open that made it.
    owner_.last_ = Failure{owner_.nameOf(fd),
                           S_ISDIR(st->st_mode) ? "cannot be read (Is a directory)"
                                                : "cannot be read (not a plain file)",
                           kPathFileAccess};
  } else {
    owner_.last_.reset();
  }
  return result;
}

int FailedFileNote::Watch::flock(int fd, int operation) {
  // A lock the door cannot have fails nothing: it reads on without it.
  return owner_.files_.flock(fd, operation);
}

void FailedFileNote::Watch::close(int fd) {
  owner_.names_.erase(fd);
  owner_.files_.close(fd);
}

void FailedFileNote::Notes::note(std::string_view text) {
  const std::optional<Failure>& last = owner_.last_;
  if (last && !last->name.empty() && text == failureText(errorMessage(last->errorNumber))) {
    owner_.log_.note("database: " + last->name + " " + last->reason + " in " + owner_.directory_());
    owner_.last_.reset();
  }
  owner_.log_.note(text);
}

}  // namespace hrmd
