// The caller's terminal in raw mode while the door runs: every key reaches
// the door as it is typed, nothing is echoed or translated by the system,
// and the settings are put back on every way out.
#pragma once

#include <termios.h>

namespace hrmd {

class RawTerminal {
 public:
  // Puts the terminal on `fd` in raw mode if `fd` is a terminal (otherwise
  // does nothing). Keys the caller has already typed are kept.
  explicit RawTerminal(int fd);
  // Restores the settings found at construction.
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  void restore();

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

// Puts back the settings of the terminal in raw mode, if any; for the fatal
// signal handlers, so it uses only calls that are safe there.
void restoreTerminalFromSignal() noexcept;

}  // namespace hrmd
