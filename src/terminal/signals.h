// What the door does with signals. SIGHUP (the caller hung up), SIGTERM
// (the BBS wants the node back), SIGINT and SIGQUIT only raise a flag that
// the host reads, so the call unwinds normally and the terminal is restored
// on the way out. They are blocked except while the door waits in the
// kernel (ppoll with signalMaskForWaits()), so one arriving at any moment
// wakes the next wait or cuts the current one short: none is lost between
// a look at the flag and the sleep. SIGPIPE is ignored: a write to a caller
// who is gone fails with EPIPE instead. The fatal signals (SIGSEGV, SIGBUS,
// SIGABRT, SIGFPE, SIGILL) restore the terminal and then end the door by
// the same signal.
#pragma once

#include <signal.h>

namespace hrmd {

// Installs the handlers and blocks the stop signals outside waits.
// Interrupted system calls are not restarted.
void installSignalHandlers();
// True once a stop signal has arrived.
bool stopRequested();
// The signal mask for ppoll: the door's mask with the stop signals let
// through. nullptr before installSignalHandlers (the mask stays as it is).
const sigset_t* signalMaskForWaits();

}  // namespace hrmd
