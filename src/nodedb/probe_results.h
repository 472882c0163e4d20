// The door's side of the probe's results file (nodedb/probe_record.h):
// whether each board's telnet address still answers, for its record
// screen.
//
// It is opened once at the start of a call and kept open, so that a probe
// that writes new results during the call never gives the caller a mix of
// two runs. It is optional: a database never probed means no answer lines,
// and a file that cannot be used the same and one line in the door log,
// never a failure report. It is read with positioned reads alone, an entry
// at a time, and every byte shown is checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/door_log.h"
#include "nodedb/database_files.h"
#include "nodedb/probe_record.h"

namespace hrmd {

class ProbeResults {
 public:
  // Reads through `files`, which must outlive it.
  explicit ProbeResults(DatabaseFiles& files) : files_(files) {}
  ~ProbeResults();
  ProbeResults(const ProbeResults&) = delete;
  ProbeResults& operator=(const ProbeResults&) = delete;

  // Opens the results of the database in the current directory (closing
  // them first if open): HRMDPRB.DAT there, or, in a build of an install
  // (the directory that ../current leads to), the install root's
  // ../HRMDPRB.DAT. Never throws: without a file it stays closed; with one
  // that cannot be opened or read, is no plain file, is of another version
  // of quillbrn or is damaged, it stays closed and `log`, which must
  // outlive this object, notes one line saying why. Later troubles are
  // noted there too.
  void open(DoorLog& log);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // The entry of `address`, a telnet address as the record screen shows it
  // ("bbs.example.net:2323"); none for an address never probed, while the
  // file is not open, and for a damaged entry (noted the first time). A
  // read that fails closes the file for the rest of the call, noted.
  std::optional<ProbeEntry> resultFor(std::string_view address);

 private:
  // Notes `why`, closes the file.
  void giveUp(const std::string& why);
  // The entry length of bytes at `offset`; false when the read failed
  // (the file is then closed, noted).
  bool readAt(off_t offset, std::string& bytes);

  DatabaseFiles& files_;
  int fd_ = -1;
  std::string name_{kProbeResultsName};  // as opened, for the log
  size_t count_ = 0;
  DoorLog* log_ = nullptr;
  bool damageNoted_ = false;
};

}  // namespace hrmd
