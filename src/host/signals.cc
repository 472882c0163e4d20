#include "host/signals.h"

#include <signal.h>

#include <initializer_list>

#include "host/terminal_mode.h"

namespace hrmd {

namespace {

volatile sig_atomic_t g_stopSignal = 0;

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
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) install(sig, onStop, 0);
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    install(sig, onFatal, SA_RESETHAND | SA_NODEFER);
  }
  install(SIGPIPE, SIG_IGN, 0);
}

bool stopRequested() {
  return g_stopSignal != 0;
}

int stopSignal() {
  return g_stopSignal;
}

}  // namespace hrmd
