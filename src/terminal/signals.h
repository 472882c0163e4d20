// What the door does with signals. SIGHUP (the caller hung up), SIGTERM
// (the BBS wants the node back), SIGINT, SIGQUIT and every other signal
// that would end the door by default and means nothing to it (SIGALRM,
// SIGUSR1, SIGXCPU, the real-time signals, ...) only raise a flag that the
// host reads, so the call unwinds normally, the terminal is restored on the
// way out and the call ends as a hang-up. They are blocked except while the
// door waits in the kernel (ppoll with signalMaskForWaits()), so one
// arriving at any moment wakes the next wait or cuts the current one short:
// none is lost between a look at the flag and the sleep. SIGPIPE, SIGXFSZ
// and SIGIO are ignored: a write to a caller who is gone fails with EPIPE,
// a log past the file-size limit with EFBIG. The fatal signals (SIGSEGV,
// SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP) restore the terminal, let
// the log note the end (setFatalSignalNote), then end the door by the same
// signal. The table in signals.cc says why for each.
#pragma once

#include <signal.h>

namespace hrmd {

// Installs the handlers and blocks the stop signals outside waits.
// Interrupted system calls are not restarted.
void installSignalHandlers();
// True once a signal that ends the call has arrived.
bool stopRequested();
// The signal mask for ppoll: the door's mask with the stop signals let
// through. nullptr before installSignalHandlers (the mask stays as it is).
const sigset_t* signalMaskForWaits();
// What a fatal signal's handler calls after the terminal is restored and
// before the door dies of the signal: async-signal-safe calls only.
// nullptr (the start) calls nothing.
void setFatalSignalNote(void (*note)(int sig));

}  // namespace hrmd
