// A caller at a terminal, for tests and benchmarks that run the real door
// (or any program) the way a caller's BBS runs it: starts the program in a
// pseudo-terminal of 80 by 25 in the usual cooked mode, types keys (also
// before the program starts), waits for a text the way a caller waits for a
// prompt (with a generous limit), sends signals, hangs up by closing the
// terminal's master side, reads the terminal's settings and the process's
// figures from /proc. Every wait returns as soon as its condition holds;
// nothing here sleeps a fixed time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hrmd::testing {

struct CallerStart {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string directory;          // the working directory; empty: the current one
  // Typed into the terminal before the program starts, as keys a caller
  // pressed while the BBS was still starting the door. The terminal's own
  // echo of them is read and passed over before the constructor returns.
  std::string typedAhead;
  // When not -1, the program runs as this user and group (the starter must
  // be root), with no supplementary groups.
  int uid = -1;
  int gid = -1;
  // Runs in the new process after the change of directory and before the
  // change of user, for what must happen there (taking the directory's
  // own modes away, say). Only async-signal-safe calls belong in it.
  std::function<void()> inChild;
};

// What /proc says about a running process.
struct ProcessFigures {
  long vmRssKiB = -1;
  long vmHwmKiB = -1;
  int openDescriptors = -1;
  // Processor time used so far (user + system), in seconds; of the main
  // thread where the scheduler counts it, which is all of a one-thread door.
  double cpuSeconds = -1;
  // Times the process was switched out (voluntary_ctxt_switches plus
  // nonvoluntary_ctxt_switches): each sleep that ended is one.
  long contextSwitches = -1;
  // write() calls made so far (syscw of /proc/PID/io).
  long writeCalls = -1;
};

// What a caller's terminal has received, kept three ways as it arrives:
// every byte, the bytes since the last screen clear, and the plain text.
// Each take() looks at the bytes it is given and no further back than the
// start of a clear they may end, so a long call costs in proportion to
// what the door sent, however long ago the screen was last cleared.
class CallerOutput {
 public:
  void take(std::string_view bytes);

  // Every byte so far.
  const std::string& all() const { return all_; }
  // Every byte since the last screen clear (ESC[2J or a form feed), the
  // clear included.
  const std::string& screen() const { return screen_; }
  // The plain text: escape sequences and bells left out.
  const std::string& plain() const { return plain_; }
  // Drops the first `count` bytes of the plain text.
  void dropPlain(size_t count) { plain_.erase(0, count); }
  // Bytes take() has looked at in its search for clears: the measure of
  // its work, for a test.
  size_t examined() const { return examined_; }

 private:
  // Where the last clear in the screen from `from` on begins; npos for none.
  size_t lastClear(size_t from);

  std::string all_;
  std::string screen_;
  std::string plain_;
  int escapeState_ = 0;  // where the plain-text filter is within an escape sequence
  size_t examined_ = 0;
};

class ScriptedCaller {
 public:
  // Starts the program with core dumps off; check started() after. The
  // terminal's master side is close-on-exec, so programs started later do
  // not hold this one's line open.
  explicit ScriptedCaller(const CallerStart& start);
  // Hangs up and reaps the process, killing it when it does not end.
  ~ScriptedCaller();
  ScriptedCaller(const ScriptedCaller&) = delete;
  ScriptedCaller& operator=(const ScriptedCaller&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int masterFd() const { return master_; }

  // Types `bytes` as one burst.
  void send(std::string_view bytes);

  // Waits until `text` appears in what the program wrote, read as plain
  // text (escape sequences and bells removed), after the point an earlier
  // wait stopped at; the next wait starts after it. False when the limit
  // passes or the program's output ends first.
  bool waitFor(std::string_view text, double timeoutSeconds = 20);
  // Waits until `bytes` appear in the raw output after the last mark (see
  // mark()); raw waits do not move the mark. False when the limit passes
  // or the output ends first.
  bool waitForRaw(std::string_view bytes, double timeoutSeconds = 20);
  // Later raw waits look only at output after this point.
  void mark() { mark_ = output_.all().size(); }
  // Reads what has come so far, waiting up to `seconds` for more (returns
  // as soon as something came); false once the output has ended.
  bool pump(double seconds);

  // Every byte the program wrote since the start.
  const std::string& output() const { return output_.all(); }
  // The plain text not yet passed by a wait.
  std::string pendingText() const { return output_.plain().substr(consumed_); }
  // Every byte since the last screen clear (ESC[2J or a form feed), the clear
  // included: what a terminal needs to show the screen as the caller sees
  // it now.
  const std::string& screenBytes() const { return output_.screen(); }
  // All output bytes so far, counted.
  size_t bytesRead() const { return output_.all().size(); }

  // Sends a signal to the program.
  void signal(int number);
  // Hangs up: closes the terminal's master side, as a modem dropping the
  // line.
  void hangUp();
  // Waits up to `timeoutSeconds` for the process to end: its exit status,
  // or 128 plus the signal that ended it; nullopt while it still runs.
  std::optional<int> waitExit(double timeoutSeconds = 20);
  // How long the successful waitExit waited, in seconds.
  double lastExitWait() const { return lastExitWait_; }

  // The terminal's current settings (the slave's, read through the master).
  termios settings() const;
  // The settings the terminal had when the program started.
  const termios& initialSettings() const { return initial_; }

  // Figures of the running process; fields stay -1 when /proc lacks them.
  ProcessFigures figures() const;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;  // the output ended
  std::optional<int> status_;
  double lastExitWait_ = 0;
  termios initial_{};
  CallerOutput output_;
  size_t mark_ = 0;
  size_t consumed_ = 0;  // of the plain text, by waits
};

// True when the settings that raw mode changes are the same in both.
bool sameTerminalMode(const termios& a, const termios& b);

// Figures of any process by its id (see ProcessFigures).
ProcessFigures processFigures(pid_t pid);

// Seconds on a monotonic clock.
double monotonicSeconds();

}  // namespace hrmd::testing
