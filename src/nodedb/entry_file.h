// A file of the database that holds one entry of a fixed length for each
// record of the data file, entry n for record n, with no header and no line
// ends: the telnet file and a wide database's extension file.
//
// Opened with the data file and kept open for the call, so a rebuild never
// gives a caller one build's entries beside another's records. Optional: a
// file that is missing leaves it closed without a word; one that cannot be
// used leaves it closed too, with one line in the door log, never a failure
// report. It is read with positioned reads alone.
#pragma once

#include <string>
#include <string_view>

#include "host/door_log.h"
#include "nodedb/database_files.h"

namespace hrmd {

class EntryFile {
 public:
  // What the door log's lines say: "telnet: cannot open HRMDTEL.DAT
  // (Permission denied); no telnet lines this call".
  struct LogTexts {
    const char* tag;       // "telnet"
    const char* thisCall;  // "; no telnet lines this call"
    const char* fromHere;  // "; no telnet lines from here on"
  };

  // Reads through `files`, which must outlive it, entries of
  // `entryLength` bytes.
  EntryFile(DatabaseFiles& files, int entryLength, LogTexts texts)
      : files_(files), entryLength_(entryLength), texts_(texts) {}
  ~EntryFile();
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  // Opens `name` in the current directory (closing it first if open) for
  // `dataName`'s `recordCount` records. Never throws: an empty name, or a
  // file that is missing, leaves it closed; one that cannot be opened or
  // read, or is not one entry per record long, too, and `log` notes one
  // line saying why. `log` must outlive this object; later troubles are
  // noted in it too.
  void open(std::string_view name, std::string_view dataName, int recordCount, DoorLog& log);
  // Closing a file that is not open is not an error.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  // Reads entry n into `out` (entryLength bytes). False while the file is
  // not open, for n outside 1 to the record count, and when the read fails
  // or finds the file cut short, which closes the file for the rest of the
  // call and is noted in the log.
  bool read(int n, char* out);
  // Notes that entry n is damaged, and so what the caller sees ("its board
  // shows no telnet line"): the first damaged entry of the call only.
  void noteDamaged(int n, std::string_view so);

 private:
  // Notes `why`, closes the file.
  void giveUp(const std::string& why);

  DatabaseFiles& files_;
  int entryLength_;
  LogTexts texts_;
  int fd_ = -1;
  std::string name_;      // the file, for the log
  std::string dataName_;  // the data file beside it
  int recordCount_ = 0;
  DoorLog* log_ = nullptr;
  bool damageNoted_ = false;
};

}  // namespace hrmd
