// The door's side of a wide database's extension file, the layout's
// extensionFileName (its entries are in nodedb/layout.h): what the list
// says of each board that its record has no field for, its status (Down,
// Hold) and a baud rate the record's field cannot hold.
//
// Opened with the data file and kept open for the call, as the telnet
// file is, so a rebuild never gives a caller one build's statuses beside
// another's records. It is optional: a database without it (a classic
// one, or a wide one built before it) shows every record screen as its
// records alone make it; a file that cannot be used the same, with one
// line in the door log, never a failure report.
#pragma once

#include <string>

#include "host/door_log.h"
#include "nodedb/database_files.h"
#include "nodedb/entry_file.h"
#include "nodedb/layout.h"

namespace hrmd {

// One entry as the record screen uses it.
struct BoardExtension {
  std::string status;  // kStatusDown, kStatusHold, or empty
  std::string baud;    // the rate as the list states it ("115200"), or empty
};

class ExtensionFile {
 public:
  // Reads through `files`, which must outlive it.
  explicit ExtensionFile(DatabaseFiles& files);

  // Opens the extension file of `layout` in the current directory (closing
  // it first if open) for its data file of `recordCount` records. Never
  // throws: a layout without one, or a file that is missing, leaves it
  // closed; one that cannot be opened or read, or is not one entry per
  // record long, too, and `log` notes one line saying why. `log` must
  // outlive this object; later troubles are noted in it too.
  void open(const Layout& layout, int recordCount, DoorLog& log);
  // Closing a file that is not open is not an error.
  void close() { entries_.close(); }
  bool isOpen() const { return entries_.isOpen(); }

  // The entry of record n, or an empty one: while the file is not open,
  // for n outside 1 to the record count, and for an entry holding anything
  // but what quillbrn writes there (noted in the log the first time). A
  // read that fails closes the file for the rest of the call, noted too.
  BoardExtension entryOf(int n);

 private:
  EntryFile entries_;
};

}  // namespace hrmd
