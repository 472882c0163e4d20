// Boards on loopback for the tests of the connection layer and the probe:
// listening sockets the test starts, each behaving as one kind of board
// does when a caller connects, served by a thread of their own until the
// object goes. And a port that nothing listens on.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace hrmd::testing {

enum class BoardKind {
  kBanner,  // sends its banner at once, then closes
  kTelnet,  // negotiates first (IAC WILL ECHO, IAC WILL SGA, IAC DO TTYPE)
  kSilent,  // accepts and sends nothing, keeping the connection open
};

class LoopbackBoards {
 public:
  LoopbackBoards();
  ~LoopbackBoards();
  LoopbackBoards(const LoopbackBoards&) = delete;
  LoopbackBoards& operator=(const LoopbackBoards&) = delete;

  // A new board listening on `address` ("127.0.0.1" or "::1") at a port
  // the system chooses, which it returns. Call before serve().
  int add(BoardKind kind, const std::string& address = "127.0.0.1");
  // Starts the thread that accepts and serves.
  void serve();
  // Connections accepted so far by all boards, and by the silent ones.
  int accepted() const { return accepted_.load(); }
  int silentAccepted() const { return silentAccepted_.load(); }

  // A loopback port nothing listens on (bound, then closed), for a refused
  // connection.
  static int closedPort(const std::string& address = "127.0.0.1");

  static constexpr char kBannerText[] = "\r\nWelcome to the Loopback BBS\r\n";

 private:
  struct Listener {
    int fd;
    BoardKind kind;
  };
  void run();

  std::vector<Listener> listeners_;
  std::vector<int> kept_;  // silent boards' connections, closed at the end
  int stop_[2] = {-1, -1};
  std::atomic<int> accepted_{0};
  std::atomic<int> silentAccepted_{0};
  std::thread thread_;
};

}  // namespace hrmd::testing
