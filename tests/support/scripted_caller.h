// A caller at a terminal, for tests and benchmarks that run the real door:
// starts a program in a pseudo-terminal of 80 by 25, types keys, waits for
// a text the way a caller waits for a prompt (with a generous limit), and
// reads the process's figures from /proc.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hrmd::testing {

struct CallerStart {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string directory;          // the working directory; empty: the current one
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
};

class ScriptedCaller {
 public:
  // Starts the program; check started() (and startError()) after.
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
  // text (escape sequences and bells removed), after the point an earlier wait
  // stopped at; the next wait starts after it. False when the limit passes
  // or the program's output ends first.
  bool waitFor(std::string_view text, double timeoutSeconds = 20);
  // Reads what has come so far, waiting up to `seconds` for more; false
  // once the output has ended.
  bool pump(double seconds);
  // Waits until the output ends (the program closed the terminal or
  // ended); false when the limit passes first.
  bool waitForEnd(double timeoutSeconds = 20);

  // The plain text not yet passed by a wait.
  std::string pendingText() const { return plain_.substr(consumed_); }
  // Every byte since the last screen clear (ESC[2J or a form feed), the clear
  // included: what a terminal needs to show the screen as the caller sees
  // it now.
  const std::string& screenBytes() const { return screen_; }
  // Every byte the program wrote since the start, when keepAll(true) was set.
  const std::string& allBytes() const { return all_; }
  void keepAll(bool keep) { keepAll_ = keep; }
  // All output bytes so far, counted.
  size_t bytesRead() const { return bytesRead_; }

  // Sends a signal to the program.
  void signal(int number);
  // Hangs up: closes the terminal's master side.
  void hangUp();
  // Waits for the process to end: its exit status, 128 + the signal for a
  // process ended by a signal, or -1 when the limit passes first.
  int waitExit(double timeoutSeconds = 20);

  // Figures of the running process; fields stay -1 when /proc lacks them.
  ProcessFigures figures() const;

 private:
  void take(std::string_view bytes);

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;  // the output ended
  int status_ = -1;     // once reaped
  std::string plain_;
  size_t consumed_ = 0;
  int escapeState_ = 0;  // where the plain-text filter is within an escape sequence
  std::string screen_;
  std::string all_;
  bool keepAll_ = false;
  size_t bytesRead_ = 0;
};

// Figures of any process by its id (see ProcessFigures).
ProcessFigures processFigures(pid_t pid);

// Seconds on a monotonic clock.
double monotonicSeconds();

}  // namespace hrmd::testing
