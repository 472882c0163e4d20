#include "nodedb/telnet_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"
#include "nodedb/node_record.h"
#include "text/decimal_number.h"
#include "text/host_grammar.h"

namespace hrmd {

namespace {

constexpr char kNoLinesThisCall[] = "; no telnet lines this call";
constexpr char kNoLinesFromHere[] = "; no telnet lines from here on";

// "Permission denied" from the report message "Permission denied.".
std::string reasonOf(const OperationFailed& failure) {
  std::string reason(errorMessage(failure.errorNumber()));
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  return reason;
}

// The address of an entry as a caller types it, or empty for a damaged one.
// The file comes from outside the door and its text goes to the caller's
// terminal, so only a host as the builder writes one passes (a host name or
// an IP address, never one that leads to the caller's own machine: the
// builder's rule, text/host_grammar.h). An address the telnet line cannot
// show whole would send callers to a host or port cut short: the builder
// writes none.
std::string addressIn(std::string_view entry) {
  std::string_view host = entry.substr(0, kTelnetHostWidth);
  host = host.substr(0, host.find_last_not_of(' ') + 1);
  if (!isTelnetHost(host)) return "";
  std::string_view digits = entry.substr(kTelnetHostWidth, kTelnetPortWidth);
  digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
  const int port = readDecimal(digits, 65535).value_or(0);
  if (port < 1) return "";
  std::string address = telnetAddressText(host, port);
  if (address.size() > static_cast<size_t>(kTelnetShownWidth)) return "";
  return address;
}

}  // namespace

TelnetFile::~TelnetFile() {
  close();
}

void TelnetFile::open(const Layout& layout, int recordCount, DoorLog& log) {
  name_ = layout.telnetFileName;
  dataName_ = layout.dataFileName;
  close();
  log_ = &log;
  damageNoted_ = false;
  int fd = -1;
  try {
    fd = openAnyFile(files_, name_.c_str());
  } catch (const OperationFailed& failure) {
    // A database built before the telnet file, or with --no-telnet, has
    // none: that is no trouble to note on every call.
    if (failure.errorNumber() == kFileNotFound) return;
    log.note(std::string("telnet: cannot open ") + name_ + " (" + reasonOf(failure) + ")" +
             kNoLinesThisCall);
    return;
  }
  struct stat st {};
  std::string trouble;
  const int64_t wanted = static_cast<int64_t>(recordCount) * kTelnetEntryLength;
  if (files_.fstat(fd, &st) != 0) {
    trouble = std::string("cannot read ") + name_ + " (" + std::strerror(errno) + ")";
  } else if (!S_ISREG(st.st_mode)) {
    trouble = name_ + " is not a plain file";
  } else if (st.st_size != wanted) {
    trouble = name_ + " has " + std::to_string(st.st_size) + " bytes where the " +
              std::to_string(recordCount) + " records of " + dataName_ + " need " +
              std::to_string(wanted);
  }
  if (!trouble.empty()) {
    files_.close(fd);
    log.note("telnet: " + trouble + kNoLinesThisCall);
    return;
  }
  fd_ = fd;
  recordCount_ = recordCount;
}

void TelnetFile::close() {
  if (fd_ >= 0) files_.close(fd_);
  fd_ = -1;
  recordCount_ = 0;
}

bool TelnetFile::isOpen() const {
  return fd_ >= 0;
}

void TelnetFile::giveUp(const std::string& why) {
  close();
  if (log_ != nullptr) log_->note("telnet: " + why + kNoLinesFromHere);
}

std::string TelnetFile::addressOf(int n) {
  if (fd_ < 0 || n < 1 || n > recordCount_) return "";
  char bytes[kTelnetEntryLength];
  const off_t offset = static_cast<off_t>(n - 1) * kTelnetEntryLength;
  const ssize_t got = tryReadFileAt(files_, fd_, bytes, sizeof bytes, offset);
  if (got < 0) {
    const int err = errno;
    giveUp(std::string("cannot read ") + name_ + " (" + std::strerror(err) + ")");
    return "";
  }
  if (got < static_cast<ssize_t>(sizeof bytes)) {
    giveUp(name_ + " ends before entry " + std::to_string(n) +
           " (cut short since the door opened it)");
    return "";
  }
  const std::string_view entry(bytes, sizeof bytes);
  if (entry.find_first_not_of(' ') == std::string_view::npos) return "";
  std::string address = addressIn(entry);
  if (address.empty()) {
    if (!damageNoted_ && log_ != nullptr) {
      log_->note("telnet: entry " + std::to_string(n) + " of " + name_ +
                 " is damaged, so its board shows no telnet line (later damaged entries are "
                 "not noted)");
    }
    damageNoted_ = true;
  }
  return address;
}

}  // namespace hrmd
