#include "session/presence_check.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "door/line_routines.h"
#include "errors/error_numbers.h"
#include "errors/locations.h"
#include "host/end_of_call.h"
#include "host/operation_failed.h"
#include "nodedb/index_lookup.h"
#include "nodedb/sort_key.h"
#include "session/database_directory.h"
#include "session/way_out.h"

namespace hrmd {

namespace {

// The file whose reading is the test.
constexpr SortKey kCheckedKey = SortKey::kBbs;

// Why `name` could not be read, for the sysop: "not found", or "cannot be
// read (REASON)". The lookup says only which failure it was, so the
// system's own reason comes from a second look at the file (opened without
// waiting and closed again, never read); when that look finds nothing
// wrong, the failure's own words stand.
std::string whyUnreadable(DatabaseFiles& files, const std::string& name,
                          const OperationFailed& failure) {
  if (failure.errorNumber() == kFileNotFound) return "not found";
  std::string reason;
  const int fd = files.open(name.c_str());
  struct stat st;
  if (fd < 0 || files.fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    reason = std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a plain file";
  } else {
    reason = errorMessage(failure.errorNumber());
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
  }
  if (fd >= 0) files.close(fd);
  return "cannot be read (" + reason + ")";
}

// "; did you mean DIR/current?" when the door was started in the install
// root instead of its link (--database db for db/current): the root holds
// `current`, a directory, and no database of its own.
std::string installRootHint(DatabaseFiles& files, const std::string& directory) {
  bool linkThere = false;
  try {
    const int fd = files.open("current");
    struct stat st;
    linkThere = fd >= 0 && files.fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (fd >= 0) files.close(fd);
  } catch (const OperationFailed&) {
    // No hint: the line says what was not found all the same.
  }
  if (!linkThere) return "";
  return "; did you mean " + directory + (directory.ends_with('/') ? "" : "/") + "current?";
}

// Reads the group file through; "" when it was read, else why not.
std::string groupFileProblem(Door& door, DatabaseFiles& files, const Layout& layout,
                             int recordCount) {
  door.passLocation(location::kPresenceCheck);
  try {
    // The range found is not needed: reading the file is the test.
    (void)findKeyRange(files, layout, kCheckedKey, "", recordCount);
    return "";
  } catch (const OperationFailed& failure) {
    return whyUnreadable(files, layout.groupFileName(kCheckedKey), failure);
  }
}

[[noreturn]] void showDatabaseMissing(Door& door) {
  door.passLocation(location::kPresenceNotice);
  // The lookup closed the group file on its way out; nothing else is open.
  printCentredLine(door, 1, "Notify your Sysop!");
  printCentredLine(door, 1, "The Harrowmeldine Door database does not exist");
  door.session.alertNext = 1;
  printCentredParagraph(door, 1,
                        "QUILLBRN.EXE with NODELIST.BBS must be run to create the database");
  try {
    door.waitForKey();
  } catch (const EndOfCall& end) {
    // A caller who walks away from this notice goes back to the BBS the
    // same way, without the good-bye.
    if (end.reason != CallEnd::kIdleTimeOut) throw;
  }
  returnToBbs(door);
}

}  // namespace

void checkDatabasePresent(Door& door, DatabaseFiles& files, int recordCount) {
  checkDatabasePresent(door, files, kClassicLayout, recordCount);
}

void checkDatabasePresent(Door& door, DatabaseFiles& files, const Layout& layout, int recordCount) {
  const std::string problem = groupFileProblem(door, files, layout, recordCount);
  if (problem.empty()) return;
  // The caller reads only that there is no database; the sysop learns
  // which file and where.
  const std::string directory = databaseDirectoryAsNamed();
  const std::string hint = problem == "not found" ? installRootHint(files, directory) : "";
  door.log.note("no database: " + layout.groupFileName(kCheckedKey) + " " + problem + " in " +
                directory + hint);
  showDatabaseMissing(door);
}

}  // namespace hrmd
