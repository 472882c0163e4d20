#include "support/loopback_boards.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace hrmd::testing {

namespace {

// A socket bound to `address` at a port the system chooses; `port` says
// which.
int boundSocket(const std::string& address, int& port) {
  const bool v6 = address.find(':') != std::string::npos;
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_storage at{};
  socklen_t length = 0;
  if (v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&at);
    in6->sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
    length = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&at);
    in4->sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
    length = sizeof *in4;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind to " + address + " failed: " + std::strerror(errno));
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
  port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                  : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
  return fd;
}

void sendAll(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

LoopbackBoards::LoopbackBoards() {
  if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

LoopbackBoards::~LoopbackBoards() {
  if (thread_.joinable()) {
    (void)!::write(stop_[1], "x", 1);
    thread_.join();
  }
  for (const Listener& l : listeners_) ::close(l.fd);
  for (int fd : kept_) ::close(fd);
  ::close(stop_[0]);
  ::close(stop_[1]);
}

int LoopbackBoards::add(BoardKind kind, const std::string& address) {
  int port = 0;
  const int fd = boundSocket(address, port);
  ::listen(fd, 512);
  listeners_.push_back({fd, kind});
  return port;
}

void LoopbackBoards::serve() {
  thread_ = std::thread([this] { run(); });
}

int LoopbackBoards::closedPort(const std::string& address) {
  int port = 0;
  ::close(boundSocket(address, port));
  return port;
}

void LoopbackBoards::run() {
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({stop_[0], POLLIN, 0});
    for (const Listener& l : listeners_) fds.push_back({l.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) return;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const Listener& l = listeners_[i - 1];
      const int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      switch (l.kind) {
        case BoardKind::kBanner:
          sendAll(fd, kBannerText, sizeof kBannerText - 1);
          ::close(fd);
          break;
        case BoardKind::kTelnet: {
          const unsigned char negotiation[] = {255, 251, 1, 255, 251, 3, 255, 253, 24};
          sendAll(fd, negotiation, sizeof negotiation);
          ::close(fd);
          break;
        }
        case BoardKind::kSilent:
          kept_.push_back(fd);
          ++silentAccepted_;
          break;
      }
      ++accepted_;
    }
  }
}

}  // namespace hrmd::testing
