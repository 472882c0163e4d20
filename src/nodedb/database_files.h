// What the door does with the files of its database, behind one interface it
// is handed (as ninja's DiskInterface), so a test can fail any one call. Only
// main makes the real one. Every file is named bare, in the current directory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace hrmd {

class DatabaseFiles {
 public:
  virtual ~DatabaseFiles() = default;
  // A descriptor of `name` open for reading, opened without waiting (a FIFO
  // or a device never holds the door up), or -1 with errno set. A test's may
  // throw OperationFailed instead, which the callers pass up.
  virtual int open(const char* name) = 0;
  // As the system calls of these names: -1 with errno set when they fail.
  virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  virtual int flock(int fd, int operation) = 0;
  virtual void close(int fd) = 0;
};

// The system's own calls.
class SystemDatabaseFiles : public DatabaseFiles {
 public:
  int open(const char* name) override;
  ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override;
  int fstat(int fd, struct stat* st) override;
  int flock(int fd, int operation) override;
  void close(int fd) override;
};

// `name` opened through `files`, whatever it is. Throws OperationFailed
// with the errno mapping when it cannot be.
int openAnyFile(DatabaseFiles& files, const char* name);

// `name` opened through `files` and taken only when it is a plain file.
// Throws OperationFailed with the errno mapping when it cannot be opened or
// looked at, and kPathFileAccess when it is anything else (a directory, a
// FIFO, a device), as for a file that cannot be read.
int openDatabaseFile(DatabaseFiles& files, const char* name);

// Reads `count` bytes at `offset`, fewer only where the file ends; returns
// how many came. Throws OperationFailed with the errno mapping when a read
// fails.
size_t readFileAt(DatabaseFiles& files, int fd, char* out, size_t count, off_t offset);
// The same for a reader that words a failure itself (the telnet file's
// line in the door log): -1 with errno set when a read fails.
ssize_t tryReadFileAt(DatabaseFiles& files, int fd, char* out, size_t count, off_t offset);

// The length of the open file `fd`. Throws OperationFailed with the errno
// mapping when fstat fails.
off_t fileLength(DatabaseFiles& files, int fd);

}  // namespace hrmd
