#include "session/run_door.h"

#include "door/end_of_call.h"
#include "session/screen_loop.h"
#include "session/start_up.h"

namespace hrmd {

int runDoor(DoorSession& session, DoorHost& host, Clock& clock, Console& console) {
  Door door(session, host, clock, console);
  DoorState state(door);
  try {
    Place first = startUp(state);
    runScreenLoop(state, first);
  } catch (const EndOfCall& end) {
    state.database.close();
    return exitStatusFor(end.reason);
  }
}

}  // namespace hrmd
