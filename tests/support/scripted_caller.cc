#include "support/scripted_caller.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hrmd::testing {

namespace {

// Plain text keeps no bytes of a consumed prefix for ever: once a wait has
// passed this many bytes they are dropped.
constexpr size_t kDropConsumedAfter = 1 << 16;

int pollMilliseconds(double seconds) {
  if (seconds <= 0) return 0;
  return static_cast<int>(std::min(seconds, 3600.0) * 1000) + 1;
}

}  // namespace

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ScriptedCaller::ScriptedCaller(const CallerStart& start) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | BRKINT;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_cflag = CS8 | CREAD | B38400;
  cooked.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  const cc_t defaults[] = {3, 28, 127, 21, 4, 0, 1, 0, 17, 19, 26, 0, 18, 15, 23, 22};
  std::memcpy(cooked.c_cc, defaults, sizeof defaults);
  cfsetispeed(&cooked, B38400);
  cfsetospeed(&cooked, B38400);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (start.argv.empty()) return;
  std::vector<char*> argv;
  for (const std::string& arg : start.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, &cooked, &size) != 0) return;
  master_ = master;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Programs started later must not hold this terminal open: a hang-up is
  // the last close of the master.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  tcgetattr(master_, &initial_);
  if (!start.typedAhead.empty()) {
    // The terminal's own echo shows the keys have reached its input queue.
    send(start.typedAhead);
    waitForRaw(start.typedAhead, 10);
    mark();
    consumed_ = output_.plain().size();
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(slave);
    return;
  }
  if (pid == 0) {
    close(master_);
    if (login_tty(slave) != 0) _exit(125);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (!start.directory.empty() && chdir(start.directory.c_str()) != 0) _exit(126);
    if (start.inChild) start.inChild();
    if (start.uid != -1) {
      if (setgroups(0, nullptr) != 0 || setgid(start.gid) != 0 || setuid(start.uid) != 0) {
        _exit(126);
      }
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(slave);
  pid_ = pid;
}

ScriptedCaller::~ScriptedCaller() {
  if (pid_ <= 0) {
    if (master_ >= 0) close(master_);
    return;
  }
  hangUp();
  if (!waitExit(5)) {
    kill(pid_, SIGKILL);
    waitExit(5);
  }
}

void ScriptedCaller::send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pump(0.01);  // the door is not reading yet: take its output meanwhile
    } else {
      return;
    }
  }
}

void CallerOutput::take(std::string_view bytes) {
  all_.append(bytes);
  // The screen since the last clear: only the new bytes can hold a newer
  // clear, and an ESC[2J may have begun in the three bytes before them.
  const size_t before = screen_.size();
  screen_.append(bytes);
  const size_t clear = lastClear(before >= 3 ? before - 3 : 0);
  if (clear != std::string::npos && clear > 0) screen_.erase(0, clear);
  // Plain text: CSI sequences (ESC [ ... final byte), other two-byte
  // escapes and bells left out.
  for (char c : bytes) {
    switch (escapeState_) {
      case 0:
        if (c == '\x1b') {
          escapeState_ = 1;
        } else if (c != '\a') {  // a bell is heard, not read
          plain_.push_back(c);
        }
        break;
      case 1:
        escapeState_ = c == '[' ? 2 : 0;
        break;
      default:
        if (c >= 0x40 && c <= 0x7e) escapeState_ = 0;
        break;
    }
  }
}

size_t CallerOutput::lastClear(size_t from) {
  // Every search below looks at the screen from `from` on, and no further.
  const std::string_view part = std::string_view(screen_).substr(from);
  examined_ += part.size();
  size_t clear = std::string::npos;
  for (size_t at = part.find("\x1b[2J"); at != std::string::npos;
       at = part.find("\x1b[2J", at + 1)) {
    clear = at;
  }
  const size_t feed = part.find_last_of('\f');
  if (feed != std::string_view::npos && (clear == std::string::npos || feed > clear)) clear = feed;
  return clear == std::string::npos ? clear : from + clear;
}

bool ScriptedCaller::pump(double seconds) {
  if (ended_ || master_ < 0) return false;
  const double until = monotonicSeconds() + seconds;
  bool first = true;
  for (;;) {
    const double left = until - monotonicSeconds();
    if (!first && left <= 0) return true;
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, first && seconds <= 0 ? 0 : pollMilliseconds(left));
    first = false;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return true;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.take(std::string_view(buffer, static_cast<size_t>(n)));
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // EIO: every holder of the terminal's other side has closed it.
    ended_ = true;
    return false;
  }
}

bool ScriptedCaller::waitFor(std::string_view text, double timeoutSeconds) {
  const double until = monotonicSeconds() + timeoutSeconds;
  size_t searchFrom = consumed_;
  for (;;) {
    const size_t at = output_.plain().find(text, searchFrom);
    if (at != std::string::npos) {
      consumed_ = at + text.size();
      if (consumed_ > kDropConsumedAfter) {
        output_.dropPlain(consumed_);
        consumed_ = 0;
      }
      return true;
    }
    // Only the tail can still begin a match once more bytes come.
    if (output_.plain().size() >= text.size()) {
      searchFrom = std::max(consumed_, output_.plain().size() - text.size() + 1);
    }
    const double left = until - monotonicSeconds();
    if (left <= 0) return false;
    if (!pump(left)) return output_.plain().find(text, consumed_) != std::string::npos;
  }
}

bool ScriptedCaller::waitForRaw(std::string_view bytes, double timeoutSeconds) {
  const double until = monotonicSeconds() + timeoutSeconds;
  size_t searchFrom = mark_;
  for (;;) {
    const std::string& all = output_.all();
    if (all.find(bytes, searchFrom) != std::string::npos) return true;
    // As in waitFor: only the tail can begin a match once more bytes come.
    if (all.size() >= bytes.size()) {
      searchFrom = std::max(mark_, all.size() - bytes.size() + 1);
    }
    const double left = until - monotonicSeconds();
    if (left <= 0) return false;
    if (!pump(left)) return output_.all().find(bytes, mark_) != std::string::npos;
  }
}

void ScriptedCaller::signal(int number) {
  if (pid_ > 0 && !status_) kill(pid_, number);
}

void ScriptedCaller::hangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  ended_ = true;
}

std::optional<int> ScriptedCaller::waitExit(double timeoutSeconds) {
  if (pid_ <= 0) return std::nullopt;
  if (status_) return status_;
  const double start = monotonicSeconds();
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      lastExitWait_ = monotonicSeconds() - start;
      return status_;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (monotonicSeconds() - start > timeoutSeconds) return std::nullopt;
    // Keep reading, so a door writing its last lines is never blocked on
    // a full terminal.
    if (!pump(0.005)) usleep(5000);
  }
}

termios ScriptedCaller::settings() const {
  termios now{};
  tcgetattr(master_, &now);
  return now;
}

bool sameTerminalMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

ProcessFigures ScriptedCaller::figures() const {
  return processFigures(pid_);
}

ProcessFigures processFigures(pid_t pid) {
  ProcessFigures figures;
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream status(base + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) figures.vmRssKiB = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) figures.vmHwmKiB = std::atol(line.c_str() + 6);
    for (const char* name : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      const size_t length = std::strlen(name);
      if (line.rfind(name, 0) == 0) {
        figures.contextSwitches = std::max(figures.contextSwitches, 0L);
        figures.contextSwitches += std::atol(line.c_str() + length);
      }
    }
  }
  std::ifstream io(base + "/io");
  while (std::getline(io, line)) {
    if (line.rfind("syscw:", 0) == 0) figures.writeCalls = std::atol(line.c_str() + 6);
  }
  if (DIR* fds = opendir((base + "/fd").c_str())) {
    int count = 0;
    while (const dirent* entry = readdir(fds)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(fds);
    figures.openDescriptors = count;
  }
  std::ifstream statFile(base + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis: state is field 3,
  // utime field 14 and stime field 15.
  const size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int number = 3; number <= 15 && rest >> field; ++number) {
      if (number == 14 || number == 15) ticks += std::atof(field.c_str());
    }
    figures.cpuSeconds = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // The scheduler's own count is in nanoseconds, finer than the ticks.
  std::ifstream schedstat(base + "/schedstat");
  double nanoseconds = 0;
  if (schedstat >> nanoseconds) figures.cpuSeconds = nanoseconds / 1e9;
  return figures;
}

}  // namespace hrmd::testing
