#include "session/presence_check.h"

#include "door/line_routines.h"
#include "errors/locations.h"
#include "host/end_of_call.h"
#include "host/operation_failed.h"
#include "nodedb/index_lookup.h"
#include "session/way_out.h"

namespace hrmd {

namespace {

bool groupFileReadable(Door& door, int recordCount) {
  door.passLocation(location::kPresenceCheck);
  try {
    // The range found is not needed: reading the file is the test.
    (void)findKeyRange(SortKey::kBbs, "", recordCount);
    return true;
  } catch (const OperationFailed&) {
    return false;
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

void checkDatabasePresent(Door& door, int recordCount) {
  if (!groupFileReadable(door, recordCount)) showDatabaseMissing(door);
}

}  // namespace hrmd
