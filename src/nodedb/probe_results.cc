/*
 * Finds what the last probe said of a telnet address by searching the sorted results file on disk,
 * without loading it. Opening picks the file, checks its header and exact length, and only then
 * keeps the descriptor and entry count that lookups depend on. Lookups then read one fixed-length
 * entry at a time through a shared read routine. When such a read fails, the file is closed with a
 * note in the log, and later lookups find nothing until it is opened again.
 */
#include "nodedb/probe_results.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"

namespace hrmd {

namespace {

constexpr char kNoLinesThisCall[] = "; no answer lines this call";
constexpr char kNoLinesFromHere[] = "; no answer lines from here on";

// Whether the current directory is the one ../current leads to: a build of
// an install, whose results are kept in the install root beside the link,
// so that every build shows them.
bool isInstalledBuild(DatabaseFiles& files) {
  // Both start at -1 so that the handler can tell whether the first open succeeded and its
  // descriptor needs closing.
  int here = -1, current = -1;
  try {
    here = openAnyFile(files, ".");
    current = openAnyFile(files, "../current");
  } catch (const OperationFailed&) {
    if (here >= 0) files.close(here);
    return false;
  }
  struct stat a {
  }, b{};
  // Device and inode together identify a directory, so the two match even when `current` is a
  // symbolic link.
  const bool same = files.fstat(here, &a) == 0 && files.fstat(current, &b) == 0 &&
                    S_ISDIR(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  files.close(here);
  files.close(current);
  return same;
}

}  // namespace

ProbeResults::~ProbeResults() {
  close();
}

void ProbeResults::open(DoorLog& log) {
  close();
  log_ = &log;
  damageNoted_ = false;
  // An earlier open may have left the `../` name here.
  name_ = kProbeResultsName;
  int fd = -1;
  try {
    try {
      fd = openAnyFile(files_, name_.c_str());
    } catch (const OperationFailed& failure) {
      // Only a missing file leads on to the install root; any other failure goes to the outer
      // handler under the name that failed. A missing file outside an install is rethrown too, and
      // ends there without a note.
      if (failure.errorNumber() != kFileNotFound || !isInstalledBuild(files_)) throw;
      name_ = std::string("../") + kProbeResultsName;
      fd = openAnyFile(files_, name_.c_str());
    }
  } catch (const OperationFailed& failure) {
    // A database never probed has none: no trouble to note on every call.
    if (failure.errorNumber() == kFileNotFound) return;
    std::string reason(errorMessage(failure.errorNumber()));
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    log.note("probe: cannot open " + name_ + " (" + reason + ")" + kNoLinesThisCall);
    return;
  }
  struct stat st {};
  std::string trouble;
  std::string header(kProbeEntryLength, '\0');
  ProbeHeader read;
  if (files_.fstat(fd, &st) != 0) {
    trouble = "cannot read " + name_ + " (" + std::strerror(errno) + ")";
  } else if (!S_ISREG(st.st_mode)) {
    trouble = name_ + " is not a plain file";
  } else if (st.st_size < kProbeEntryLength) {
    trouble = name_ + " is damaged (its first line is no results file's)";
  } else {
    // readAt works on fd_ and closes it on failure, so the descriptor is lent to it for the header
    // and taken back until the length has been checked.
    fd_ = fd;
    if (!readAt(0, header)) return;  // noted, and closed
    fd_ = -1;
    switch (readProbeHeader(header, read)) {
      case HeaderCheck::kOtherVersion:
        trouble = name_ + " is of another version of quillbrn";
        break;
      case HeaderCheck::kDamaged:
        trouble = name_ + " is damaged (its first line is no results file's)";
        break;
      case HeaderCheck::kSound: {
        // The header takes one entry length itself: with entries of 116 bytes, a count of 3 needs
        // 4 * 116 = 464 bytes, no more and no fewer.
        const int64_t wanted = static_cast<int64_t>(read.count + 1) * kProbeEntryLength;
        if (st.st_size != wanted) {
          trouble = name_ + " has " + std::to_string(st.st_size) + " bytes where its " +
                    std::to_string(read.count) + " entries need " + std::to_string(wanted);
        }
        break;
      }
    }
  }
  if (!trouble.empty()) {
    files_.close(fd);
    log.note("probe: " + trouble + kNoLinesThisCall);
    return;
  }
  fd_ = fd;
  count_ = read.count;
}

void ProbeResults::close() {
  if (fd_ >= 0) files_.close(fd_);
  fd_ = -1;
  count_ = 0;
}

// Callers build `why` before the call, so its errno text is settled before closing can change
// errno.
void ProbeResults::giveUp(const std::string& why) {
  close();
  if (log_ != nullptr) log_->note("probe: " + why + kNoLinesFromHere);
}

bool ProbeResults::readAt(off_t offset, std::string& bytes) {
  bytes.assign(kProbeEntryLength, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    // A read may return fewer bytes than asked, so each round continues after those already held;
    // zero means the file ends early.
    const ssize_t r =
        files_.pread(fd_, bytes.data() + got, bytes.size() - got, offset + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      giveUp("cannot read " + name_ + " (" + std::strerror(errno) + ")");
      return false;
    }
    if (r == 0) {
      giveUp(name_ + " was cut short since the door opened it");
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

// A binary search of the keys, one positioned read of an entry a step.
std::optional<ProbeEntry> ProbeResults::resultFor(std::string_view address) {
  std::string host;
  int port = 0;
  if (fd_ < 0 || !splitTelnetAddress(address, host, port) ||
      host.size() > static_cast<size_t>(kTelnetHostWidth)) {
    return std::nullopt;
  }
  const std::string key = probeKey(host, port);
  // The key can only lie in [low, high). With 5 entries and the key at index 3, the steps read 2,
  // 4 and 3; an empty file reads nothing.
  size_t low = 0, high = count_;
  std::string bytes;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    // Entry i follows the header: (i + 1) entry lengths in.
    if (!readAt(static_cast<off_t>(middle + 1) * kProbeEntryLength, bytes)) return std::nullopt;
    // memcmp orders bytes as unsigned, as the file is sorted, and compares only the key at the
    // entry's start.
    const int order = std::memcmp(bytes.data(), key.data(), key.size());
    if (order < 0) {
      low = middle + 1;
    } else if (order > 0) {
      high = middle;
    } else {
      std::optional<ProbeEntry> entry = readProbeEntry(bytes);
      if (!entry && !damageNoted_ && log_ != nullptr) {
        log_->note("probe: entry " + std::to_string(middle + 1) + " of " + name_ +
                   " is damaged, so its board shows no answer line (later damaged entries are "
                   "not noted)");
      }
      if (!entry) damageNoted_ = true;
      return entry;
    }
  }
  return std::nullopt;
}

}  // namespace hrmd
