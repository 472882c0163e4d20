#include "nodedb/node_database.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"
#include "nodedb/index_lookup.h"

namespace hrmd {

NodeDatabase::~NodeDatabase() {
  close();
}

void NodeDatabase::openNodeDatabase(const Layout& layout, DoorLog& log) {
  // A data file held for the other layout is not this database's.
  if (held_ >= 0 && layout_ != &layout) {
    files_.close(held_);
    held_ = -1;
  }
  // The new file is opened and measured before the old one is let go, so a
  // failed open leaves the database as it was.
  // The file held since the door entered the directory is the one read:
  // it is the build the caller came into, whatever a rebuild has put under
  // its name since. A failure leaves it held, as it was.
  const bool held = held_ >= 0;
  const int fd = held ? held_ : openDatabaseFile(files_, std::string(layout.dataFileName).c_str());
  struct stat st {};
  if (files_.fstat(fd, &st) != 0) {
    const int err = errno;
    if (!held) files_.close(fd);
    failFromErrno(err);
  }
  // The nearest whole number of records: a fragment of half a record or
  // more (48 bytes of a classic one) counts as one more record.
  const int64_t recordLength = layout.recordLength;
  const int64_t count = (static_cast<int64_t>(st.st_size) + recordLength / 2) / recordLength;
  if (count > layout.recordCapacity) {
    if (!held) files_.close(fd);
    throw OperationFailed(kBadRecordNumber);
  }
  held_ = -1;
  // A shared lock tells `quillbrn --install` that a door reads this build,
  // so it is never removed under the caller. It writes nothing, and the
  // door reads on without it when it cannot be had.
  files_.flock(fd, LOCK_SH | LOCK_NB);
  close();
  fd_ = fd;
  layout_ = &layout;
  recordCount_ = static_cast<int>(count);
  telnet_.open(layout, recordCount_, log);
  extension_.open(layout, recordCount_, log);
  // Index files of another build beside this data file send the caller's
  // first search to records that are not there (a failure report). The
  // caller's screens stay as they are; the sysop learns why, and the cure.
  const std::string mixed = positionFileMismatch(files_, recordCount_, layout);
  if (!mixed.empty()) log.note(mixed);
}

void NodeDatabase::holdDataFile(const Layout& layout) {
  if (held_ >= 0) return;
  try {
    held_ = openDatabaseFile(files_, std::string(layout.dataFileName).c_str());
  } catch (const OperationFailed&) {
    return;  // openNodeDatabase tries by name, and reports what it finds
  }
  layout_ = &layout;
  files_.flock(held_, LOCK_SH | LOCK_NB);
}

void NodeDatabase::close() {
  telnet_.close();
  extension_.close();
  if (fd_ >= 0) files_.close(fd_);
  if (held_ >= 0) files_.close(held_);
  fd_ = -1;
  held_ = -1;
  recordCount_ = 0;
}

bool NodeDatabase::isOpen() const {
  return fd_ >= 0;
}

int NodeDatabase::recordCount() const {
  return recordCount_;
}

NodeRecord NodeDatabase::readNodeRecord(int n) {
  if (fd_ < 0) throw OperationFailed(kBadFileMode);
  if (n < 1 || n > recordCount_) throw OperationFailed(kBadRecordNumber);
  const Layout& layout = *layout_;
  char bytes[kWideLayout.recordLength];
  static_assert(kWideLayout.recordLength >= kClassicLayout.recordLength);
  if (readRecords(n, 1, bytes) == 0) throw OperationFailed(kInputPastEnd);
  NodeRecord record;
  for (int f = 1; f <= layout.fieldCount; ++f) {
    record.field[f].assign(bytes + layout.fieldOffsets[f], layout.fieldWidths[f]);
  }
  return record;
}

int NodeDatabase::readRecords(int first, int count, char* out) {
  if (fd_ < 0) throw OperationFailed(kBadFileMode);
  if (first < 1 || count < 0 || count > recordCount_ - first + 1) {
    throw OperationFailed(kBadRecordNumber);
  }
  // Positioned reads, no buffered stream: the browser jumps about the file
  // and the search reads only the stretches its run needs. Never a mapping
  // of the file, which a file cut short under the door turns into SIGBUS.
  const size_t recordLength = static_cast<size_t>(layout_->recordLength);
  const size_t wanted = static_cast<size_t>(count) * recordLength;
  const off_t offset = static_cast<off_t>(first - 1) * static_cast<off_t>(recordLength);
  const size_t got = readFileAt(files_, fd_, out, wanted, offset);
  return static_cast<int>(got / recordLength);
}

}  // namespace hrmd
