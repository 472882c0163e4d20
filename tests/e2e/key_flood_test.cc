// The real door in a pseudo-terminal under a caller who floods it with keys
// (a key held down with an autorepeat no terminal has, or a script) while
// reading everything it sends: the door's memory stays small, and once the
// flood stops it answers the next key at once instead of working through a
// backlog of the flood.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "text/escape_sequences.h"

namespace hrmd::testing {
namespace {

using namespace std::string_literals;

constexpr size_t kFloodBytes = 10 * 1024 * 1024;
// Well above a door's own few megabytes, far below what 10 MB of keys cost
// a door that keeps every key.
constexpr long kMemoryLimitKiB = 20 * 1024;
#ifndef HRMD_SANITIZED
constexpr bool kMemoryChecked = true;
#else
// AddressSanitizer keeps freed memory in quarantine on purpose, so the
// door's memory is only checked in the plain build; the backlog is checked
// in both.
constexpr bool kMemoryChecked = false;
#endif
// The door's output has been quiet this long: the flood has been worked
// through, as a caller sees when the screen stops moving.
constexpr double kQuietSeconds = 2;

enum class Where {
  kTitle,     // the title's pause, which reads all the while
  kBrowsing,  // every board by Net, each N the next record screen
};

struct FloodCase {
  const char* name;
  Where where;
  std::vector<std::string> options;  // added to the local call's
  std::string keys;                  // repeated to make up the flood
};

// A failing row is named in the output, not shown as raw bytes.
void PrintTo(const FloodCase& c, std::ostream* out) {
  *out << c.name;
}

class KeyFlood : public ::testing::TestWithParam<FloodCase> {};

// What the door sent, read and thrown away as fast as it comes (the flood's
// screens are many), but for the end of it, as plain text.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  // Reads what has come, waiting up to `seconds`; false once the output has
  // ended.
  bool read(double seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return true;
    char buffer[65536];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return false;
    lastTime_ = monotonicSeconds();
    tail_.append(buffer, static_cast<size_t>(n));
    if (tail_.size() > kKept) tail_.erase(0, tail_.size() - kKept);
    return true;
  }
  double lastTime() const { return lastTime_; }
  // The last bytes as plain text: escape sequences left out.
  std::string plainTail() const { return withoutEscapes(tail_); }

 private:
  static constexpr size_t kKept = 4096;
  int fd_;
  std::string tail_;
  double lastTime_ = monotonicSeconds();
};

TEST_P(KeyFlood, CostsTheDoorNoMemoryAndLeavesNoBacklog) {
  const FloodCase& c = GetParam();
  ScratchDirectory dir{Cwd::kKeep};
  ASSERT_TRUE(buildSampleDatabase(dir.path()));
  CallerStart start = localCall(dir.path());
  start.argv.insert(start.argv.end(), c.options.begin(), c.options.end());
  start.argv.insert(start.argv.end(), {"--log", "door.log"});
  ScriptedCaller caller(start);
  ASSERT_TRUE(caller.started());
  if (c.where == Where::kTitle) {
    ASSERT_TRUE(caller.waitFor("Harrowmeldine Door")) << caller.pendingText();
  } else {
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt, 60)) << caller.pendingText();
    caller.send("A");
    ASSERT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
    caller.send("1");
    ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
  }

  std::string chunk;
  while (chunk.size() < 65536) chunk += c.keys;
  const int fd = caller.masterFd();
  Output output(fd);
  size_t sent = 0;
  const double limit = monotonicSeconds() + 60;
  while (sent < kFloodBytes) {
    ASSERT_LT(monotonicSeconds(), limit) << "the door took only " << sent << " bytes";
    pollfd p{fd, POLLIN | POLLOUT, 0};
    ASSERT_GE(poll(&p, 1, 1000), 0);
    if (p.revents & POLLIN) {
      ASSERT_TRUE(output.read(0)) << "the door ended";
    }
    if (p.revents & POLLOUT) {
      const size_t offset = sent % c.keys.size();
      const ssize_t n = write(fd, chunk.data() + offset,
                              std::min(chunk.size() - c.keys.size(), kFloodBytes - sent));
      if (n > 0) sent += static_cast<size_t>(n);
    }
    // Stopped at the first sign of growth, before the machine pays for it.
    if (kMemoryChecked) {
      ASSERT_LT(caller.figures().vmRssKiB, kMemoryLimitKiB) << "after " << sent << " bytes";
    }
  }
  // The screen settles on its prompt: nothing more comes.
  const std::string settled = c.where == Where::kTitle ? kMainMenuPrompt : recordPrompt("Net");
  const double settleBy = monotonicSeconds() + 60;
  while (monotonicSeconds() - output.lastTime() < kQuietSeconds ||
         output.plainTail().find(settled) == std::string::npos) {
    ASSERT_LT(monotonicSeconds(), settleBy)
        << "the door is still working through the flood: " << output.plainTail();
    ASSERT_TRUE(output.read(0.1)) << "the door ended";
  }
  if (kMemoryChecked) {
    EXPECT_LT(caller.figures().vmHwmKiB, kMemoryLimitKiB);
  }

  // The next key is answered as soon as it is typed.
  caller.send(c.where == Where::kTitle ? "A" : "M");
  const double asked = monotonicSeconds();
  ASSERT_TRUE(caller.waitFor(c.where == Where::kTitle ? kKeyMenuPrompt : kMainMenuPrompt, 20))
      << caller.pendingText();
  EXPECT_LT(monotonicSeconds() - asked, 2.0);
  caller.hangUp();
  EXPECT_EQ(caller.waitExit(), 3);
  // The sysop reads that the caller flooded the door.
  std::ifstream log(dir.file("door.log"));
  std::vector<std::string> texts;
  for (std::string line; std::getline(log, line);)
    texts.push_back(line.substr(line.find("]: ") + 3));
  ASSERT_EQ(texts.size(), 3u);
  std::smatch dropped;
  ASSERT_TRUE(
      std::regex_match(texts[1], dropped, std::regex("type-ahead full: (\\d+) keys dropped")))
      << texts[1];
  // Most of the flood was dropped: at the least one key of every other
  // repeat of c.keys.
  EXPECT_GT(std::stoull(dropped[1]), kFloodBytes / c.keys.size() / 2);
  EXPECT_EQ(texts[2], "end: hang-up or signal, exit status 3, lasted 0 minutes");
}

// Telnet commands, a UTF-8 letter, an arrow key and Enter among the Ns.
const std::string kTelnetMix =
    "N\xff\xfb\x18n\xc3\xbc\x1b[B\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0N\r\n"s;

INSTANTIATE_TEST_SUITE_P(
    HeldDown, KeyFlood,
    ::testing::Values(
        FloodCase{"AtTheTitle", Where::kTitle, {}, "N"},
        FloodCase{"WhileBrowsing", Where::kBrowsing, {}, "N"},
        FloodCase{"TelnetAndUtf8AtTheTitle", Where::kTitle, {"--telnet", "--utf8"}, kTelnetMix},
        FloodCase{
            "TelnetAndUtf8WhileBrowsing", Where::kBrowsing, {"--telnet", "--utf8"}, kTelnetMix}),
    [](const ::testing::TestParamInfo<FloodCase>& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace hrmd::testing
