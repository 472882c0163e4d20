#include "session/run_door.h"

#include "host/end_of_call.h"
#include "session/call.h"
#include "session/screen_loop.h"
#include "session/start_up.h"

namespace hrmd {

CallEnd runDoor(DoorSession& session, DoorHost& host, Clock& clock, Console& console,
                NodeDatabase& database, DoorLog& log, BoardCaller* gateway) {
  Door door(session, host, clock, console, log);
  Call call(door, database);
  call.browser.gateway = gateway;
  try {
    Place first = startUp(call);
    runScreenLoop(call, first);
  } catch (const EndOfCall& end) {
    call.database.close();
    return end.reason;
  }
}

}  // namespace hrmd
