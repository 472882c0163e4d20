#include "session/start_up.h"

#include "door/line_routines.h"
#include "errors/locations.h"
#include "nodedb/layout_choice.h"
#include "screens/title_credits.h"
#include "session/presence_check.h"

namespace hrmd {

Place startUp(Call& call) {
  Door& door = call.door;
  DoorSession& session = door.session;

  session.programName = "Harrowmeldine";
  session.versionText = HRMD_VERSION;

  // The error trap covers everything from here on, the host's own start
  // included.
  door.guarded(location::kStartSession, [&] { door.host.startSession(); });

  if (session.bbsName.size() > kBbsNameLimit) session.bbsName.resize(kBbsNameLimit);

  // The selection list, the index buffer and the whole-index list were
  // allocated with the call, once. The field width and key name tables are
  // constants of the program (nodedb/sort_key.h).

  door.passLocation(location::kStartUpTitle);
  session.outputText.clear();
  door.writeLines(2);
  showTitleAndCredits(door);
  door.pause(3);

  // The names the build wrote say its layout; the check and the open then
  // look only for that layout's files.
  const Layout& layout = layoutInCurrentDirectory(call.database.files(), door.log);
  checkDatabasePresent(door, call.database.files(), layout, call.database.recordCount());
  // Every index lookup closes its own file, so no index file is open here.
  // The telnet file opens with the data file; why it cannot is logged.
  door.guarded(location::kOpenDatabase, [&] { call.database.openNodeDatabase(layout, door.log); });
  // The probe's results, read for the whole call as they are now; why
  // there are none is logged.
  call.probeResults.open(door.log);
  return Place::mainMenu();
}

}  // namespace hrmd
