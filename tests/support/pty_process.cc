#include "support/pty_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace hrmd::testing {

namespace {

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int statusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

PtyProcess::PtyProcess(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& workDir, const std::string& typedAhead) {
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

  std::vector<std::string> argvStore;
  argvStore.push_back(binary);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStore) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int slave = -1;
  if (openpty(&master_, &slave, nullptr, &cooked, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Doors started later must not inherit this terminal's master, or
  // closing it here would not hang this door up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (!typedAhead.empty()) {
    // The terminal's own echo shows the keys have reached its input queue.
    send(typedAhead);
    waitFor(typedAhead, 10);
    mark();
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave) != 0) _exit(125);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(slave);
  tcgetattr(master_, &initial_);
}

PtyProcess::~PtyProcess() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyProcess::send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void PtyProcess::readSome(double seconds) {
  if (master_ < 0) return;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) output_.append(buffer, static_cast<size_t>(n));
}

bool PtyProcess::waitFor(std::string_view needle, double seconds) {
  const double deadline = secondsNow() + seconds;
  for (;;) {
    if (output_.find(needle, mark_) != std::string::npos) return true;
    const double left = deadline - secondsNow();
    if (left <= 0) return false;
    readSome(std::min(left, 0.2));
  }
}

void PtyProcess::signal(int sig) {
  kill(pid_, sig);
}

void PtyProcess::hangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

std::optional<int> PtyProcess::waitExit(double seconds) {
  if (status_) return status_;
  const double start = secondsNow();
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = statusOf(raw);
      lastExitWait_ = secondsNow() - start;
      return status_;
    }
    if (secondsNow() - start > seconds) return std::nullopt;
    // Keep the terminal drained so the program never blocks on output.
    if (master_ >= 0) {
      readSome(0.005);
    } else {
      poll(nullptr, 0, 5);
    }
  }
}

termios PtyProcess::settings() const {
  termios now{};
  tcgetattr(master_, &now);
  return now;
}

bool sameTerminalMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace hrmd::testing
