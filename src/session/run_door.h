// The door for one call, over a host that main has made ready.
#pragma once

#include "errors/console.h"
#include "host/clock.h"
#include "host/door_host.h"
#include "host/door_session.h"

namespace hrmd {

// Runs start-up and the screens until the call ends; returns the process
// exit status: 0 back at the BBS, 1 after a reported failure, 3 after a
// hang-up or signal, 4 when the caller's time ran out.
int runDoor(DoorSession& session, DoorHost& host, Clock& clock, Console& console);

}  // namespace hrmd
