#include "nodedb/database_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"

namespace hrmd {

int SystemDatabaseFiles::open(const char* name) {
  // O_NONBLOCK: a FIFO in place of a database file would hold a blocking
  // open until some program opened it for writing, past the caller's
  // hang-up and every signal. It changes nothing for a plain file, whose
  // reads never wait, so it is left set on the files the door keeps.
  return ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

ssize_t SystemDatabaseFiles::pread(int fd, void* buffer, size_t count, off_t offset) {
  return ::pread(fd, buffer, count, offset);
}

int SystemDatabaseFiles::fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}

int SystemDatabaseFiles::flock(int fd, int operation) {
  return ::flock(fd, operation);
}

void SystemDatabaseFiles::close(int fd) {
  ::close(fd);
}

int openAnyFile(DatabaseFiles& files, const char* name) {
  const int fd = files.open(name);
  if (fd < 0) failFromErrno(errno);
  return fd;
}

int openDatabaseFile(DatabaseFiles& files, const char* name) {
  const int fd = openAnyFile(files, name);
  struct stat st {};
  if (files.fstat(fd, &st) != 0) {
    const int err = errno;
    files.close(fd);
    failFromErrno(err);
  }
  if (!S_ISREG(st.st_mode)) {
    files.close(fd);
    throw OperationFailed(kPathFileAccess, std::string(errorMessage(kPathFileAccess)));
  }
  return fd;
}

// The one loop of the door's reads of its files: a read a signal
// interrupts is made again, and one that comes back short goes on from
// where it stopped.
ssize_t tryReadFileAt(DatabaseFiles& files, int fd, char* out, size_t count, off_t offset) {
  size_t got = 0;
  while (got < count) {
    const ssize_t r = files.pread(fd, out + got, count - got, offset + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;  // the end of the file
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

size_t readFileAt(DatabaseFiles& files, int fd, char* out, size_t count, off_t offset) {
  const ssize_t got = tryReadFileAt(files, fd, out, count, offset);
  if (got < 0) failFromErrno(errno);
  return static_cast<size_t>(got);
}

off_t fileLength(DatabaseFiles& files, int fd) {
  struct stat st {};
  if (files.fstat(fd, &st) != 0) failFromErrno(errno);
  return st.st_size;
}

}  // namespace hrmd
