#include "launch/fatal_end_line.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace hrmd {

namespace {

// Text into a fixed buffer, with no allocation: the handler's one way of
// making the line. Past the end it only notes that the text did not fit.
class FixedText {
 public:
  FixedText(char* out, size_t size) : out_(out), size_(size) {}
  void add(const char* text) {
    while (*text != '\0') add(*text++);
  }
  void add(char c) {
    if (used_ < size_) {
      out_[used_++] = c;
    } else {
      full_ = true;
    }
  }
  // `n` in decimal, with leading zeros up to `width` digits.
  void add(unsigned long long n, int width = 1) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    for (int i = count; i < width; ++i) add('0');
    while (count > 0) add(digits[--count]);
  }
  void addSigned(long long n) {
    if (n < 0) add('-');
    add(n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n));
  }
  // The length, 0 when the text did not fit.
  size_t length() const { return full_ ? 0 : used_; }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
  bool full_ = false;
};

constexpr const char* kProgram = "harrowmeldine";

// The signals whose handler writes the line; any other is named by number.
constexpr struct {
  int sig;
  const char* name;
} kNames[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},
    {SIGILL, "SIGILL"},   {SIGSYS, "SIGSYS"}, {SIGTRAP, "SIGTRAP"},
};

void addEndText(FixedText& text, int sig, double secondsLasted) {
  text.add("end: ended by signal ");
  const char* name = nullptr;
  for (const auto& n : kNames) {
    if (n.sig == sig) name = n.name;
  }
  if (name != nullptr) {
    text.add(name);
  } else {
    text.addSigned(sig);
  }
  text.add(", exit status ");
  text.addSigned(128 + sig);
  // Whole minutes, rounded down, as the ordinary end line counts them.
  const auto lasted = static_cast<unsigned long long>(secondsLasted > 0 ? secondsLasted / 60 : 0);
  text.add(", lasted ");
  text.add(lasted);
  text.add(lasted == 1 ? " minute" : " minutes");
}

// The date of day `days` after 1970-01-01 in the proleptic Gregorian
// calendar (H. Hinnant's civil_from_days): pure arithmetic, where
// localtime_r would take the time zone's lock.
void addDate(FixedText& text, long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const long long month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 0) text.add('-');
  text.add(static_cast<unsigned long long>(year < 0 ? -year : year), 4);
  text.add('-');
  text.add(static_cast<unsigned long long>(month), 2);
  text.add('-');
  text.add(static_cast<unsigned long long>(day), 2);
}

// What armFatalEndLine keeps for the handler: plain bytes, no std::string,
// so the handler reads nothing that can be half changed.
std::array<char, PATH_MAX> g_path{};
pid_t g_pid = 0;
long g_utcOffset = 0;
double g_start = 0;
volatile sig_atomic_t g_armed = 0;

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

std::string fatalEndText(int sig, double secondsLasted) {
  char buffer[128];
  FixedText text(buffer, sizeof buffer);
  addEndText(text, sig, secondsLasted);
  return std::string(buffer, text.length());
}

size_t formatFatalEndLine(char* out, size_t size, pid_t pid, long utcOffsetSeconds, std::time_t now,
                          double secondsLasted, int sig) {
  FixedText text(out, size);
  const long long local = static_cast<long long>(now) + utcOffsetSeconds;
  // Floor division, so a moment before 1970 still has its day and time.
  long long days = local / 86400;
  long long second = local % 86400;
  if (second < 0) {
    second += 86400;
    --days;
  }
  addDate(text, days);
  text.add(' ');
  text.add(static_cast<unsigned long long>(second / 3600), 2);
  text.add(':');
  text.add(static_cast<unsigned long long>(second / 60 % 60), 2);
  text.add(':');
  text.add(static_cast<unsigned long long>(second % 60), 2);
  text.add(' ');
  text.add(kProgram);
  text.add('[');
  text.addSigned(pid);
  text.add("]: ");
  addEndText(text, sig, secondsLasted);
  text.add('\n');
  return text.length();
}

bool armFatalEndLine(const std::string& path, pid_t pid) {
  g_armed = 0;
  if (path.empty() || path.size() >= g_path.size()) return false;
  std::memcpy(g_path.data(), path.c_str(), path.size() + 1);
  g_pid = pid;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  g_utcOffset = local.tm_gmtoff;
  g_start = monotonicSeconds();
  // The handler runs on this thread: the values are in place before it
  // can see the line armed.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_armed = 1;
  return true;
}

void disarmFatalEndLine() {
  g_armed = 0;
}

void writeFatalEndLine(int sig) {
  if (g_armed == 0) return;
  g_armed = 0;
  // line[0] is room for the line end that a line cut short before it lacks.
  char line[257];
  const size_t length = formatFatalEndLine(line + 1, sizeof line - 1, g_pid, g_utcOffset,
                                           std::time(nullptr), monotonicSeconds() - g_start, sig);
  if (length == 0) return;
  // As appendToFile opens it, less the lock: a door dying of a fault cannot
  // wait for another door's lock.
  constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(g_path.data(), O_RDWR | kFlags, 0640);
  // A log this door may write but not read is written without the look.
  if (fd < 0 && errno == EACCES) fd = open(g_path.data(), O_WRONLY | kFlags, 0640);
  if (fd < 0) return;
  // Another door's line cut short (its door killed mid-write, a full disk)
  // gets its end first, in the same write, so this line starts a line of
  // its own as appendToFile's do. fstat and pread are safe here.
  struct stat st {};
  char last = '\n';
  if (fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) != 1)
    last = '\n';
  const bool cut = last != '\n';
  line[0] = '\n';
  // Nothing more to do if it is cut short: the door is dying.
  [[maybe_unused]] const ssize_t written =
      ::write(fd, cut ? line : line + 1, cut ? length + 1 : length);
  ::close(fd);
}

}  // namespace hrmd
