#include "terminal/signals.h"

#include <signal.h>

#include "terminal/terminal_mode.h"

namespace hrmd {

namespace {

// What the door does with a signal.
enum class Handling {
  // The hang-up path: a flag the host reads, so the call unwinds, the
  // terminal is restored and the log notes "hang-up or signal", status 3.
  kStop,
  // A fault of the door itself: the terminal is restored and the log's end
  // line written, then the door dies of the same signal (status 128 + it,
  // and a core where the sysop allows one).
  kFatal,
  // Nothing: the system call that would have raised it fails instead.
  kIgnore,
};

struct SignalHandling {
  int sig;
  Handling handling;
};

// Every signal whose default ends the process is here (the real-time
// signals follow the same rule as kStop, in installSignalHandlers), so none
// leaves the caller's terminal raw and the log without its end line. The
// rest (SIGCHLD, SIGWINCH, SIGURG, SIGCONT, the stop signals of job control)
// end nothing and keep their defaults; SIGKILL cannot be caught.
constexpr SignalHandling kSignals[] = {
    // The caller hung up (the terminal's line dropped).
    {SIGHUP, Handling::kStop},
    // The BBS wants the node back.
    {SIGTERM, Handling::kStop},
    // From the sysop (the caller's terminal sends none in raw mode).
    {SIGINT, Handling::kStop},
    {SIGQUIT, Handling::kStop},
    // Timers the door never sets. One arriving was set before the door
    // started (an alarm survives exec) or is sent by a watchdog: a limit on
    // the call, which ends as the BBS asked.
    {SIGALRM, Handling::kStop},
    {SIGVTALRM, Handling::kStop},
    {SIGPROF, Handling::kStop},
    // The door gives them no meaning; whoever sends one expects what their
    // default does, and that is to end the door.
    {SIGUSR1, Handling::kStop},
    {SIGUSR2, Handling::kStop},
#ifdef SIGSTKFLT
    // Never raised by Linux itself: only ever sent, to end the door.
    {SIGSTKFLT, Handling::kStop},
#endif
#ifdef SIGEMT
    {SIGEMT, Handling::kStop},
#endif
    // The processor-time limit the sysop set is reached: the call ends
    // while it still can end cleanly, before the hard limit's SIGKILL.
    {SIGXCPU, Handling::kStop},
    // The power is failing (a UPS daemon): the system is going down.
    {SIGPWR, Handling::kStop},
    // A write to a caller who is gone fails with EPIPE instead.
    {SIGPIPE, Handling::kIgnore},
    // The file-size limit, reached by the log: the write fails with EFBIG
    // instead, and the door goes on without its log as on a full disk.
    {SIGXFSZ, Handling::kIgnore},
    // The door asks for no signal-driven input; a BBS that left O_ASYNC on
    // the caller's socket must not end the call at the caller's first key.
    {SIGIO, Handling::kIgnore},
    {SIGSEGV, Handling::kFatal},
    {SIGBUS, Handling::kFatal},
    {SIGABRT, Handling::kFatal},
    {SIGFPE, Handling::kFatal},
    {SIGILL, Handling::kFatal},
    // A system call refused by a filter, a breakpoint with no debugger.
    {SIGSYS, Handling::kFatal},
    {SIGTRAP, Handling::kFatal},
};

volatile sig_atomic_t g_stopSignal = 0;
sigset_t g_waitMask;
bool g_installed = false;
void (*volatile g_fatalNote)(int) = nullptr;

void onStop(int sig) {
  g_stopSignal = sig;
}

void onFatal(int sig) {
  // The handler was reset to the default on entry (SA_RESETHAND): put the
  // caller's terminal back first, as the caller matters most, then the
  // log's end line, then die of the same signal. A second fault on the way
  // ends the door by the default at once.
  restoreTerminalFromSignal();
  if (void (*note)(int) = g_fatalNote; note != nullptr) note(sig);
  raise(sig);
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // no SA_RESTART
  sigaction(sig, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
  sigset_t stops;
  sigemptyset(&stops);
  auto stopOn = [&](int sig) {
    install(sig, onStop, 0);
    sigaddset(&stops, sig);
  };
  for (const SignalHandling& s : kSignals) {
    switch (s.handling) {
      case Handling::kStop:
        stopOn(s.sig);
        break;
      case Handling::kFatal:
        install(s.sig, onFatal, SA_RESETHAND | SA_NODEFER);
        break;
      case Handling::kIgnore:
        install(s.sig, SIG_IGN, 0);
        break;
    }
  }
  // The real-time signals mean nothing to the door: only ever sent, to end
  // it (the C library keeps the first few for itself, below SIGRTMIN).
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) stopOn(sig);
  sigprocmask(SIG_BLOCK, &stops, &g_waitMask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&stops, sig) == 1) sigdelset(&g_waitMask, sig);
  }
  g_installed = true;
}

bool stopRequested() {
  return g_stopSignal != 0;
}

const sigset_t* signalMaskForWaits() {
  return g_installed ? &g_waitMask : nullptr;
}

void setFatalSignalNote(void (*note)(int sig)) {
  g_fatalNote = note;
}

}  // namespace hrmd
