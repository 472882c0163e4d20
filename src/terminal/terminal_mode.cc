#include "terminal/terminal_mode.h"

#include <signal.h>
#include <unistd.h>

namespace hrmd {

namespace {

// The terminal in raw mode, for the fatal signal handlers. Written before
// the mode changes and cleared after it is restored.
volatile sig_atomic_t g_rawFd = -1;
termios g_savedForSignal;

}  // namespace

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;  // the host sends CR LF itself
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_savedForSignal = saved_;
  g_rawFd = fd;
  // TCSADRAIN, not TCSAFLUSH: keys typed before the door started stay in
  // the input queue. A door started in the background would be stopped by
  // SIGTTOU here; it is ignored for the call.
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &previous);
  active_ = tcsetattr(fd, TCSADRAIN, &raw) == 0;
  sigaction(SIGTTOU, &previous, nullptr);
  if (!active_) g_rawFd = -1;
}

RawTerminal::~RawTerminal() {
  restore();
}

void RawTerminal::restore() {
  if (!active_) return;
  active_ = false;
  // TCSANOW: the output already written has been through the line
  // discipline, and waiting for it to drain could hang on a caller who
  // stopped reading.
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &previous);
  tcsetattr(fd_, TCSANOW, &saved_);
  sigaction(SIGTTOU, &previous, nullptr);
  g_rawFd = -1;
}

void restoreTerminalFromSignal() noexcept {
  const int fd = g_rawFd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_savedForSignal);
}

}  // namespace hrmd
