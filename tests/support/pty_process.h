// A program run in a pseudo-terminal, as a caller's BBS would run the door:
// the test types keys, reads what the program sends, sends signals, hangs up
// by closing the terminal's master side, and reads the terminal's settings.
// Every wait has a generous limit and returns as soon as its condition
// holds; nothing here sleeps a fixed time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hrmd::testing {

class PtyProcess {
 public:
  // Starts `binary` with `args` (not counting the program name) in
  // directory `workDir` ("" for the current one), in a new 80x25 terminal in
  // the usual cooked mode. Core dumps are off for the child.
  // `typedAhead` is typed into the terminal before the program starts, as
  // keys a caller pressed while the BBS was still starting the door.
  PtyProcess(const std::string& binary, const std::vector<std::string>& args,
             const std::string& workDir = "", const std::string& typedAhead = "");
  // Kills the program if it is still running and closes the terminal.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Types `bytes` into the terminal.
  void send(std::string_view bytes);
  // Reads until `needle` shows in the output since the last mark (see
  // mark()), at most `seconds`; true if it did.
  bool waitFor(std::string_view needle, double seconds = 10);
  // Reads what comes within `seconds` (returns as soon as something did).
  void readSome(double seconds);
  // Everything the program sent so far.
  const std::string& output() const { return output_; }
  // Later waitFor calls look only at output after this point.
  void mark() { mark_ = output_.size(); }

  void signal(int sig);
  // Hangs up: closes the master side, as a modem dropping the line.
  void hangUp();

  // Waits up to `seconds` for the program to end; its exit status, or 128
  // plus the signal that ended it; nullopt while it still runs.
  std::optional<int> waitExit(double seconds = 10);
  // How long the last successful waitExit waited, in seconds.
  double lastExitWait() const { return lastExitWait_; }

  // The terminal's current settings (the slave's, read through the master).
  termios settings() const;
  // The settings the terminal had when the program started.
  const termios& initialSettings() const { return initial_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
  size_t mark_ = 0;
  termios initial_{};
  double lastExitWait_ = 0;
};

// True when the settings that raw mode changes are the same in both.
bool sameTerminalMode(const termios& a, const termios& b);

}  // namespace hrmd::testing
