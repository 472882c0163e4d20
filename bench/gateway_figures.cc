// The telnet gateway's figures, each beside its reference in the same run:
// - 10 MB of ANSI art from a board on loopback to a caller on a socket,
//   through the door (-H), against the same bytes relayed by socat between
//   the same two sockets (goal: at most 1.5 times its time);
// - the door's peak resident memory during it, against the same door idle
//   at the record screen before the call (goal: at most 1 MB more);
// - a key's round trip caller -> board -> caller through the door, against
//   the same round trip straight to the board (goal: at most 1.2 times).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/scripted_caller.h"
#include "support/telnet_board.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;
constexpr size_t kFloodBytes = 10 * 1000 * 1000;
constexpr int kRoundTrips = 300;

pid_t spawn(std::vector<std::string> args, int keep, const fs::path& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    fcntl(keep, F_SETFD, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(keep);
  return pid;
}

// Reads `fd` until `text` came (true) or it ended.
bool readUntil(int fd, const std::string& text, std::string& got) {
  char chunk[65536];
  while (got.find(text) == std::string::npos) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    got.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

// Reads until `count` bytes more came or the stream ended; how many came.
size_t drain(int fd, size_t count) {
  char chunk[65536];
  size_t got = 0;
  while (got < count) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

long statusKiB(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field)) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

double roundTrips(int fd) {
  const double start = monotonicSeconds();
  char c = 'k';
  for (int i = 0; i < kRoundTrips; ++i) {
    if (write(fd, &c, 1) != 1 || read(fd, &c, 1) != 1) return -1;
  }
  return (monotonicSeconds() - start) / kRoundTrips;
}

struct Door {
  int caller = -1;
  pid_t pid = -1;
  std::string got;
};

// The door on a socket at the record of the loopback board, the gateway on.
Door doorAtRecord(const fs::path& db) {
  Door door;
  int pair[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
  door.caller = pair[0];
  door.pid = spawn({HRMD_DOOR_BINARY, "-H", std::to_string(pair[1]), "--gateway", "--gateway-allow",
                    "127.0.0.1"},
                   pair[1], db);
  for (const auto& [keys, until] : std::vector<std::pair<std::string, std::string>>{
           {"", "minutes remaining)"}, {"F", "(1 to 4)"}, {"2", "-----"}, {"loop\r", "Name)"}}) {
    (void)!write(door.caller, keys.data(), keys.size());
    readUntil(door.caller, until, door.got);
    door.got.clear();
  }
  return door;
}

void endDoor(Door& door) {
  close(door.caller);
  kill(door.pid, SIGKILL);
  waitpid(door.pid, nullptr, 0);
}

int connectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

void row(const char* what, double figure, double reference, const char* unit, double goal,
         bool ratio) {
  const double measured = ratio ? figure / reference : figure - reference;
  std::printf("  %-44s %10.3f %-3s %10.3f %-3s %6.2f%s  goal %s %.2f%s  %s\n", what, figure, unit,
              reference, unit, measured, ratio ? "x" : " MB", "<=", goal, ratio ? "x" : " MB",
              measured <= goal ? "met" : "NOT MET");
}

int run() {
  ScratchDirectory dir(Cwd::kKeep);
  const fs::path db = dir.path() / "db";
  fs::create_directories(db);
  TelnetBoard flood(BoardScript::kFlood, kFloodBytes);
  TelnetBoard echo(BoardScript::kTelnet);
  std::ofstream(dir.path() / "hosts") << "127.0.0.1 flood.loopback.test echo.loopback.test\n";
  setenv("CARES_HOSTS", (dir.path() / "hosts").c_str(), 1);
  std::ofstream(dir.path() / "NODELIST.BBS", std::ios::binary)
      << "Zone,1,Zone_One,Harrow_UK,Ann_Example,Unpublished,9600,CM\r\n"
      << ",101,Loop_Board,Harrow_UK,Cy_Example,Unpublished,9600,CM,ITN:" << flood.port()
      << ",INA:flood.loopback.test\r\n"
      << ",102,Loop_Echo,Harrow_UK,Di_Example,Unpublished,9600,CM,ITN:" << echo.port()
      << ",INA:echo.loopback.test\r\n";
  const std::string build = std::string("'") + HRMD_QUILLBRN_BINARY + "' -q -o '" + db.string() +
                            "' '" + (dir.path() / "NODELIST.BBS").string() + "'";
  if (std::system(build.c_str()) != 0) return 1;

  std::printf("Gateway figures (%zu bytes of ANSI art; %d key round trips)\n", kFloodBytes,
              kRoundTrips);
  std::printf("  %-44s %14s %14s %8s\n", "figure", "door", "reference", "measured");

  // socat between the same two sockets: the board's and a caller's.
  int pair[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
  double start = monotonicSeconds();
  const pid_t socat = spawn({"socat", "-b", "65536", "FD:" + std::to_string(pair[1]),
                             "TCP:127.0.0.1:" + std::to_string(flood.port())},
                            pair[1], dir.path());
  const size_t socatGot = drain(pair[0], kFloodBytes);
  const double socatSeconds = monotonicSeconds() - start;
  close(pair[0]);
  waitpid(socat, nullptr, 0);
  flood.waitServed(1);

  Door door = doorAtRecord(db);
  const long idleKiB = statusKiB(door.pid, "VmRSS:");
  (void)!write(door.caller, "T", 1);
  readUntil(door.caller, "come back here.\r\n\r\n", door.got);
  start = monotonicSeconds();
  const size_t doorGot = drain(door.caller, kFloodBytes);
  const double doorSeconds = monotonicSeconds() - start;
  const long peakKiB = statusKiB(door.pid, "VmHWM:");
  endDoor(door);
  if (socatGot != kFloodBytes || doorGot != kFloodBytes) {
    std::printf("  the flood did not arrive whole (socat %zu, door %zu bytes)\n", socatGot,
                doorGot);
  }
  row("10 MB board -> caller, seconds (vs socat)", doorSeconds, socatSeconds, "s", 1.5, true);
  row("peak memory during it, MB (vs idle door)", peakKiB / 1024.0, idleKiB / 1024.0, "MB", 1.0,
      false);

  // Round trips: straight to the echoing board, then through the door.
  const int direct = connectTo(echo.port());
  std::string banner;
  readUntil(direct, TelnetBoard::kBannerEnd, banner);
  const double directSeconds = roundTrips(direct);
  close(direct);
  echo.waitServed(1);
  Door second = doorAtRecord(db);
  (void)!write(second.caller, "N", 1);  // the echo board's record
  readUntil(second.caller, "Name)", second.got);
  (void)!write(second.caller, "T", 1);
  readUntil(second.caller, TelnetBoard::kBannerEnd, second.got);
  const double doorTrip = roundTrips(second.caller);
  endDoor(second);
  // The same through socat between a caller's socket and the board's: any
  // relay doubles the hops a key makes, so this is the figure a relay can
  // be held to; the one straight to the board is the yardstick.
  int relayPair[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, relayPair);
  const pid_t relay = spawn({"socat", "FD:" + std::to_string(relayPair[1]),
                             "TCP:127.0.0.1:" + std::to_string(echo.port()) + ",nodelay"},
                            relayPair[1], dir.path());
  std::string relayBanner;
  readUntil(relayPair[0], TelnetBoard::kBannerEnd, relayBanner);
  const double socatTrip = roundTrips(relayPair[0]);
  close(relayPair[0]);
  waitpid(relay, nullptr, 0);
  row("key round trip, ms (vs straight to the board)", doorTrip * 1000, directSeconds * 1000, "ms",
      1.2, true);
  row("key round trip, ms (vs through socat)", doorTrip * 1000, socatTrip * 1000, "ms", 1.2, true);
  return 0;
}

}  // namespace
}  // namespace hrmd::testing

int main() {
  try {
    return hrmd::testing::run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gateway_figures: %s\n", e.what());
    return 1;
  }
}
