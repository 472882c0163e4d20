#include "terminal/signals.h"

#include <signal.h>

#include <initializer_list>

#include "terminal/terminal_mode.h"

namespace hrmd {

namespace {

volatile sig_atomic_t g_stopSignal = 0;
constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
sigset_t g_waitMask;
bool g_installed = false;

void onStop(int sig) {
  g_stopSignal = sig;
}

void onFatal(int sig) {
  // The handler was reset to the default on entry (SA_RESETHAND): put the
  // caller's terminal back, then die of the same signal.
  restoreTerminalFromSignal();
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
  for (int sig : kStopSignals) {
    install(sig, onStop, 0);
    sigaddset(&stops, sig);
  }
  sigprocmask(SIG_BLOCK, &stops, &g_waitMask);
  for (int sig : kStopSignals) sigdelset(&g_waitMask, sig);
  g_installed = true;
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    install(sig, onFatal, SA_RESETHAND | SA_NODEFER);
  }
  install(SIGPIPE, SIG_IGN, 0);
}

bool stopRequested() {
  return g_stopSignal != 0;
}

const sigset_t* signalMaskForWaits() {
  return g_installed ? &g_waitMask : nullptr;
}

}  // namespace hrmd
