// The door log's line that names the database file behind a failure
// report. The report tells the caller, and the log, only the failure's
// words and number ("Permission denied.", "Error # 70 in line 130."); the
// sysop needs the file and the directory, as the no-database line gives
// them:
//   database: HRMDWIDE.DAT cannot be read (Permission denied) in /sbbs/xtrn/hrmd/db/current
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/door_log.h"
#include "nodedb/database_files.h"

namespace hrmd {

class FailedFileNote {
 public:
  // Watches the calls made through `files` and writes to `log`; both must
  // outlive it. `directory` says where the door reads its database (see
  // session/database_directory.h), asked when a line is written.
  FailedFileNote(DatabaseFiles& files, DoorLog& log, std::function<std::string()> directory);
  FailedFileNote(const FailedFileNote&) = delete;
  FailedFileNote& operator=(const FailedFileNote&) = delete;

  // The files to read the database through: `files`, with the last call
  // that failed kept (the file's name and the system's reason; an open or a
  // look that found no plain file counts), until a later call succeeds.
  DatabaseFiles& files() { return watch_; }
  // The log to note the call's events in: `log`, where the first line of a
  // failure report whose words are those of the failure kept ("failure:
  // Permission denied." after an open refused with EACCES) comes after the
  // line naming the file, its reason and the directory.
  DoorLog& log() { return notes_; }

 private:
  struct Failure {
    std::string name;
    std::string reason;  // "not found", or "cannot be read (Permission denied)"
    int16_t errorNumber;
  };
  class Watch : public DatabaseFiles {
   public:
    explicit Watch(FailedFileNote& owner) : owner_(owner) {}
    int open(const char* name) override;
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override;
    int fstat(int fd, struct stat* st) override;
    int flock(int fd, int operation) override;
    void close(int fd) override;

   private:
    FailedFileNote& owner_;
  };
  class Notes : public DoorLog {
   public:
    explicit Notes(FailedFileNote& owner) : owner_(owner) {}
    void note(std::string_view text) override;

   private:
    FailedFileNote& owner_;
  };

  // Keeps the failure of a call on `name` with errno `err`.
  void failed(const std::string& name, int err);
  std::string nameOf(int fd) const;

  DatabaseFiles& files_;
  DoorLog& log_;
  std::function<std::string()> directory_;
  Watch watch_{*this};
  Notes notes_{*this};
  std::map<int, std::string> names_;  // the open files' names, by descriptor
  std::optional<Failure> last_;
};

}  // namespace hrmd
