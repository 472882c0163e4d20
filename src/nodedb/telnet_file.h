// The door's side of the telnet file, the layout's telnetFileName (its
// entries are in nodedb/node_record.h): the address a caller reaches each
// board at.
//
// It is opened with the data file and kept open for the call, so a rebuild
// never gives a caller the addresses of one build beside the records of
// another.
// It is optional: a database built without it means no telnet lines, and a
// file that cannot be used the same and one line in the door log, never a
// failure report. It is read with positioned reads alone.
#pragma once

#include <string>

#include "host/door_log.h"
#include "nodedb/database_files.h"
#include "nodedb/entry_file.h"
#include "nodedb/layout.h"

namespace hrmd {

class TelnetFile {
 public:
  // Reads through `files`, which must outlive it.
  explicit TelnetFile(DatabaseFiles& files);

  // Opens the telnet file of `layout` in the current directory (closing it
  // first if open) for its data file of `recordCount` records. Never
  // throws: a file that is missing stays closed; one that cannot be opened
  // or read, or is not one entry per record long, stays closed too, and
  // `log` notes one line saying why. `log` must outlive this object; later
  // troubles are noted in it too.
  void open(const Layout& layout, int recordCount, DoorLog& log);
  // Closing a file that is not open is not an error.
  void close() { entries_.close(); }
  bool isOpen() const { return entries_.isOpen(); }

  // The address of record n as a caller types it (telnetAddressText:
  // "bbs.example.net", "bbs.example.net:2323", "[2001:db8::1]:2323"), or
  // empty: for a record without one, while the file is not open, and for n
  // outside 1 to the record count. A read that fails closes the file for
  // the rest of the call; a damaged entry gives no address (so does one whose
  // address is longer than kTelnetShownWidth or names a host no caller can
  // reach). Both are noted in the log, damaged entries only the first time.
  std::string addressOf(int n);

 private:
  EntryFile entries_;
};

}  // namespace hrmd
