#include "nodedb/node_database.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"
#include "nodedb/file_opening.h"

namespace hrmd {

namespace {

// The length of an open file in bytes; closes it and throws on failure.
int64_t fileLength(std::FILE* file) {
  // A directory of that name opens for reading but holds no records.
  struct stat st {};
  if (::fstat(::fileno(file), &st) == 0 && !S_ISREG(st.st_mode)) {
    std::fclose(file);
    failFromErrno(EISDIR);
  }
  if (std::fseek(file, 0, SEEK_END) != 0) {
    int err = errno;
    std::fclose(file);
    failFromErrno(err);
  }
  long length = std::ftell(file);
  if (length < 0) {
    int err = errno;
    std::fclose(file);
    failFromErrno(err);
  }
  return length;
}

}  // namespace

NodeDatabase::~NodeDatabase() {
  close();
}

void NodeDatabase::openNodeDatabase(DoorLog& log) {
  // The new file is opened and measured before the old one is let go, so a
  // failed open leaves the database as it was.
  std::FILE* file = openDatabaseFile(kDataFileName);
  int64_t length = fileLength(file);
  // The nearest whole number of records: a fragment of 48 bytes or more
  // counts as one more record.
  int64_t count = (length + kRecordLength / 2) / kRecordLength;
  if (count > kRecordCapacity) {
    std::fclose(file);
    throw OperationFailed(kBadRecordNumber);
  }
  // A shared lock tells `quillbrn --install` that a door reads this build,
  // so it is never removed under the caller. It writes nothing, and the
  // door reads on without it when it cannot be had.
  ::flock(::fileno(file), LOCK_SH | LOCK_NB);
  close();
  file_ = file;
  recordCount_ = static_cast<int>(count);
  telnet_.open(recordCount_, log);
}

void NodeDatabase::close() {
  telnet_.close();
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  recordCount_ = 0;
}

bool NodeDatabase::isOpen() const {
  return file_ != nullptr;
}

int NodeDatabase::recordCount() const {
  return recordCount_;
}

NodeRecord NodeDatabase::readNodeRecord(int n) {
  if (file_ == nullptr) throw OperationFailed(kBadFileMode);
  if (n < 1 || n > recordCount_) throw OperationFailed(kBadRecordNumber);
  char bytes[kRecordLength];
  if (readRecords(n, 1, bytes) == 0) throw OperationFailed(kInputPastEnd);
  NodeRecord record;
  for (int f = 1; f <= kFieldCount; ++f) {
    record.field[f].assign(bytes + kFieldOffsets[f], kFieldWidths[f]);
  }
  return record;
}

int NodeDatabase::readRecords(int first, int count, char* out) {
  if (file_ == nullptr) throw OperationFailed(kBadFileMode);
  if (first < 1 || count < 0 || count > recordCount_ - first + 1) {
    throw OperationFailed(kBadRecordNumber);
  }
  // Positioned reads, no buffered stream: the browser jumps about the file
  // and the search reads only the stretches its run needs. Never a mapping
  // of the file, which a file cut short under the door turns into SIGBUS.
  const size_t wanted = static_cast<size_t>(count) * kRecordLength;
  const off_t offset = static_cast<off_t>(first - 1) * kRecordLength;
  size_t got = 0;
  while (got < wanted) {
    ssize_t r = ::pread(::fileno(file_), out + got, wanted - got, offset + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) failFromErrno(errno);
    if (r == 0) break;  // the end of the file
    got += static_cast<size_t>(r);
  }
  return static_cast<int>(got / kRecordLength);
}

}  // namespace hrmd
