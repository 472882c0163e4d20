#include "session/presence_check.h"

#include "door/call_state.h"
#include "door/line_routines.h"
#include "errors/locations.h"
#include "host/end_of_call.h"
#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "session/way_out.h"

namespace hrmd {

namespace {

// Stands in for the program-wide trap while HMBBS.ALF is read: every
// failure, whatever its number, abandons the lookup and is neither retried
// nor reported.
class PresenceTrap : public FailureHandler {
 public:
  TrapResult handle(int16_t, int) override { return TrapResult::kContinueAfter; }
};

// Keeps the temporary handler in force for its own lifetime only, so the
// program-wide trap is back whichever way the lookup is left.
class TemporaryTrap {
 public:
  TemporaryTrap(Door& door, FailureHandler& handler) : door_(door) { door_.installTrap(&handler); }
  ~TemporaryTrap() { door_.installTrap(nullptr); }
  TemporaryTrap(const TemporaryTrap&) = delete;
  TemporaryTrap& operator=(const TemporaryTrap&) = delete;

 private:
  Door& door_;
};

bool groupFileReadable(CallState& state) {
  Door& door = state.door;
  PresenceTrap handler;
  TemporaryTrap inForce(door, handler);
  // The range found is not needed: reading the file is the test.
  return door.guarded(location::kPresenceCheck,
                      [&] { (void)findKeyRange(SortKey::kBbs, "", state.database.recordCount()); });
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

void checkDatabasePresent(CallState& state) {
  if (!groupFileReadable(state)) showDatabaseMissing(state.door);
}

}  // namespace hrmd
