// The door for one call, over a host that main has made ready.
#pragma once

#include "browser/record_browser.h"
#include "errors/console.h"
#include "host/clock.h"
#include "host/door_host.h"
#include "host/door_log.h"
#include "host/door_session.h"
#include "host/end_of_call.h"
#include "nodedb/node_database.h"

namespace hrmd {

// Runs start-up and the screens over `database` until the call ends;
// returns how it ended (exitStatusFor gives the process exit status).
// Failure reports are noted in `log`. `gateway`, when given, is what T on a
// record screen calls (the telnet gateway); none: no T.
CallEnd runDoor(DoorSession& session, DoorHost& host, Clock& clock, Console& console,
                NodeDatabase& database, DoorLog& log = noDoorLog(), BoardCaller* gateway = nullptr);

}  // namespace hrmd
