// What the door does with signals. SIGHUP (the caller hung up), SIGTERM
// (the BBS wants the node back), SIGINT and SIGQUIT only raise a flag that
// the host notices within one poll slice, so the call unwinds normally and
// the terminal is restored on the way out. SIGPIPE is ignored: a write to a
// caller who is gone fails with EPIPE instead. The fatal signals (SIGSEGV,
// SIGBUS, SIGABRT, SIGFPE, SIGILL) restore the terminal and then end the
// door by the same signal.
#pragma once

namespace hrmd {

// Installs the handlers. Interrupted system calls are not restarted, so a
// signal cuts a poll or a sleep short.
void installSignalHandlers();
// True once a stop signal has arrived.
bool stopRequested();
// The stop signal that arrived, 0 if none.
int stopSignal();

}  // namespace hrmd
