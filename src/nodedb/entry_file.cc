#include "nodedb/entry_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"

namespace hrmd {

namespace {

// "Permission denied" from the report message "Permission denied.".
std::string reasonOf(const OperationFailed& failure) {
  std::string reason(errorMessage(failure.errorNumber()));
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  return reason;
}

}  // namespace

EntryFile::~EntryFile() {
  close();
}

void EntryFile::open(std::string_view name, std::string_view dataName, int recordCount,
                     DoorLog& log) {
  close();
  name_ = name;
  dataName_ = dataName;
  log_ = &log;
  damageNoted_ = false;
  if (name_.empty()) return;
  const std::string tag = std::string(texts_.tag) + ": ";
  int fd = -1;
  try {
    fd = openAnyFile(files_, name_.c_str());
  } catch (const OperationFailed& failure) {
    // A database built before the file, or without it, has none: that is
    // no trouble to note on every call.
    if (failure.errorNumber() == kFileNotFound) return;
    log.note(tag + "cannot open " + name_ + " (" + reasonOf(failure) + ")" + texts_.thisCall);
    return;
  }
  struct stat st {};
  std::string trouble;
  const int64_t wanted = static_cast<int64_t>(recordCount) * entryLength_;
  if (files_.fstat(fd, &st) != 0) {
    trouble = "cannot read " + name_ + " (" + std::strerror(errno) + ")";
  } else if (!S_ISREG(st.st_mode)) {
    trouble = name_ + " is not a plain file";
  } else if (st.st_size != wanted) {
    trouble = name_ + " has " + std::to_string(st.st_size) + " bytes where the " +
              std::to_string(recordCount) + " records of " + dataName_ + " need " +
              std::to_string(wanted);
  }
  if (!trouble.empty()) {
    files_.close(fd);
    log.note(tag + trouble + texts_.thisCall);
    return;
  }
  fd_ = fd;
  recordCount_ = recordCount;
}

void EntryFile::close() {
  if (fd_ >= 0) files_.close(fd_);
  fd_ = -1;
  recordCount_ = 0;
}

void EntryFile::giveUp(const std::string& why) {
  close();
  if (log_ != nullptr) log_->note(std::string(texts_.tag) + ": " + why + texts_.fromHere);
}

bool EntryFile::read(int n, char* out) {
  if (fd_ < 0 || n < 1 || n > recordCount_) return false;
  const auto length = static_cast<size_t>(entryLength_);
  const off_t offset = static_cast<off_t>(n - 1) * entryLength_;
  const ssize_t got = tryReadFileAt(files_, fd_, out, length, offset);
  if (got < 0) {
    const int err = errno;
    giveUp("cannot read " + name_ + " (" + std::strerror(err) + ")");
    return false;
  }
  if (got < static_cast<ssize_t>(length)) {
    giveUp(name_ + " ends before entry " + std::to_string(n) +
           " (cut short since the door opened it)");
    return false;
  }
  return true;
}

void EntryFile::noteDamaged(int n, std::string_view so) {
  if (!damageNoted_ && log_ != nullptr) {
    log_->note(std::string(texts_.tag) + ": entry " + std::to_string(n) + " of " + name_ +
               " is damaged, so " + std::string(so) + " (later damaged entries are not noted)");
  }
  damageNoted_ = true;
}

}  // namespace hrmd
