#include "nodedb/extension_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"

namespace hrmd {

namespace {

constexpr char kThisCall[] = "; record screens show no board status or whole baud rate this call";
constexpr char kFromHere[] =
    "; record screens show no board status or whole baud rate from here on";

// "Permission denied" from the report message "Permission denied.".
std::string reasonOf(const OperationFailed& failure) {
  std::string reason(errorMessage(failure.errorNumber()));
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  return reason;
}

std::string_view fieldOf(std::string_view entry, ExtensionField field) {
  return entry.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.width));
}

// The entry as quillbrn writes it, or false: the file comes from outside
// the door and its text goes to the caller's terminal, so only a status it
// knows and a rate of digits, right-aligned, pass.
bool readEntry(std::string_view entry, BoardExtension& out) {
  const std::string_view status = fieldOf(entry, kExtensionStatus);
  if (status == kStatusDown || status == kStatusHold) {
    out.status = std::string(status);
  } else if (status.find_first_not_of(' ') != std::string_view::npos) {
    return false;
  }
  const std::string_view baud = fieldOf(entry, kExtensionBaud);
  const size_t first = baud.find_first_not_of(' ');
  if (first == std::string_view::npos) return true;
  for (const char c : baud.substr(first)) {
    if (c < '0' || c > '9') return false;
  }
  out.baud = std::string(baud.substr(first));
  return true;
}

}  // namespace

ExtensionFile::~ExtensionFile() {
  close();
}

void ExtensionFile::open(const Layout& layout, int recordCount, DoorLog& log) {
  close();
  name_ = layout.extensionFileName;
  dataName_ = layout.dataFileName;
  log_ = &log;
  damageNoted_ = false;
  if (name_.empty()) return;
  int fd = -1;
  try {
    fd = openAnyFile(files_, name_.c_str());
  } catch (const OperationFailed& failure) {
    // A wide database built before the file has none: no trouble to note
    // on every call.
    if (failure.errorNumber() == kFileNotFound) return;
    log.note("extension: cannot open " + name_ + " (" + reasonOf(failure) + ")" + kThisCall);
    return;
  }
  struct stat st {};
  std::string trouble;
  const int64_t wanted = static_cast<int64_t>(recordCount) * kExtensionEntryLength;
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
    log.note("extension: " + trouble + kThisCall);
    return;
  }
  fd_ = fd;
  recordCount_ = recordCount;
}

void ExtensionFile::close() {
  if (fd_ >= 0) files_.close(fd_);
  fd_ = -1;
  recordCount_ = 0;
}

bool ExtensionFile::isOpen() const {
  return fd_ >= 0;
}

void ExtensionFile::giveUp(const std::string& why) {
  close();
  if (log_ != nullptr) log_->note("extension: " + why + kFromHere);
}

BoardExtension ExtensionFile::entryOf(int n) {
  if (fd_ < 0 || n < 1 || n > recordCount_) return {};
  char bytes[kExtensionEntryLength];
  const off_t offset = static_cast<off_t>(n - 1) * kExtensionEntryLength;
  const ssize_t got = tryReadFileAt(files_, fd_, bytes, sizeof bytes, offset);
  if (got < 0) {
    const int err = errno;
    giveUp("cannot read " + name_ + " (" + std::strerror(err) + ")");
    return {};
  }
  if (got < static_cast<ssize_t>(sizeof bytes)) {
    giveUp(name_ + " ends before entry " + std::to_string(n) +
           " (cut short since the door opened it)");
    return {};
  }
  BoardExtension entry;
  if (readEntry(std::string_view(bytes, sizeof bytes), entry)) return entry;
  if (!damageNoted_ && log_ != nullptr) {
    log_->note("extension: entry " + std::to_string(n) + " of " + name_ +
               " is damaged, so its board's screen shows what its record holds (later damaged "
               "entries are not noted)");
  }
  damageNoted_ = true;
  return {};
}

}  // namespace hrmd
