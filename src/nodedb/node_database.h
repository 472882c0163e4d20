// The door's side of the node database: the data file of its layout
// (HRMD.DAT, HRMDWIDE.DAT), opened once and kept open for the call with the
// telnet file beside it, and the record reads. Every file is opened by bare
// name in the current directory.
#pragma once

#include <string>

#include "host/door_log.h"
#include "nodedb/database_files.h"
#include "nodedb/extension_file.h"
#include "nodedb/node_record.h"
#include "nodedb/telnet_file.h"

namespace hrmd {

// Every operation that fails throws OperationFailed (errors/operation_failed.h)
// with its failure number: 53 for a missing file, 63 for a record number
// below 1 or beyond the record count, 62 for a short read, and the errno
// mapping for the rest. A failing operation leaves the object as it was, so
// the error trap may retry it.
class NodeDatabase {
 public:
  // Reads through `files`, which must outlive it.
  explicit NodeDatabase(DatabaseFiles& files) : files_(files), telnet_(files), extension_(files) {}
  virtual ~NodeDatabase();
  NodeDatabase(const NodeDatabase&) = delete;
  NodeDatabase& operator=(const NodeDatabase&) = delete;

  // Opens the data file of `layout` (closing the database first if open)
  // and takes the record count: the whole number nearest to length /
  // layout.recordLength. A file of more than layout.recordCapacity records
  // is refused with 63. Once it is open, opens the layout's telnet file for
  // it, which never fails the open: why there are no telnet addresses is
  // noted in `log`; and checks the layout's position files against the
  // record count, noting in `log` when they belong to another build. The
  // layout's extension file, where it has one, is opened as the telnet
  // file is.
  // `layout` is one of the tables of nodedb/layout.h, which outlive every
  // database. It takes the file holdDataFile holds, when it holds one of
  // this layout; a file held for another layout is let go and this one's
  // opened by name.
  void openNodeDatabase(const Layout& layout, DoorLog& log = noDoorLog());
  // Opens the data file of `layout` and takes its shared lock at once, for
  // the door to call as it enters the database directory with the layout
  // that directory holds (nodedb/layout_choice.h): `quillbrn --install`
  // leaves a build whose data file a door holds, so the build the caller
  // came into stays for the whole call. Never fails: when the file cannot
  // be had, openNodeDatabase opens it by name as ever.
  void holdDataFile(const Layout& layout);
  // Closes every file, the one held included. Closing a file that is not open is not an error.
  void close();
  bool isOpen() const;
  // The count taken at open; 0 before.
  int recordCount() const;
  // Reads record n (1-based).
  NodeRecord readNodeRecord(int n);
  // The layout of the database open, or of the data file held; classic
  // before either.
  const Layout& layout() const { return *layout_; }
  // Reads the `count` records from record `first` on into `out`, which holds
  // count * layout().recordLength bytes, in as few positioned reads as the system
  // allows. Returns how many whole records came: fewer than `count` when
  // the file ends before them (a trailing fragment counted as a record, or a
  // file cut short since it was opened); the bytes after those are
  // unspecified. Throws 54 when not open, 63 when the records are not all
  // within 1 to recordCount(), and the errno mapping when a read fails.
  // Virtual so that a test can break one read.
  virtual int readRecords(int first, int count, char* out);

  // The telnet addresses of the records of the data file open.
  TelnetFile& telnet() { return telnet_; }
  // What the list says of their boards beyond their fields (a wide
  // database's status and whole baud rates).
  ExtensionFile& extension() { return extension_; }
  // What it reads through; the index lookups read through it too.
  DatabaseFiles& files() { return files_; }

 private:
  DatabaseFiles& files_;
  int fd_ = -1;
  int held_ = -1;  // held since the door entered the directory, not yet open
  const Layout* layout_ = &kClassicLayout;
  int recordCount_ = 0;
  TelnetFile telnet_;
  ExtensionFile extension_;
};

}  // namespace hrmd
