#include "support/fake_name_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace hrmd::testing {

namespace {

constexpr int kTypeA = 1;
constexpr int kTypeAaaa = 28;

void put16(std::string& out, int value) {
  out.push_back(static_cast<char>((value >> 8) & 0xff));
  out.push_back(static_cast<char>(value & 0xff));
}

int get16(const std::string& in, size_t at) {
  return (static_cast<unsigned char>(in[at]) << 8) | static_cast<unsigned char>(in[at + 1]);
}

}  // namespace

FakeNameServer::FakeNameServer(std::map<std::string, std::vector<std::string>> names)
    : names_(std::move(names)) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&at), length) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) != 0 ||
      ::pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the fake name server cannot start");
  }
  port_ = ntohs(at.sin_port);
  thread_ = std::thread([this] { run(); });
}

FakeNameServer::~FakeNameServer() {
  (void)!::write(stop_[1], "x", 1);
  thread_.join();
  ::close(fd_);
  ::close(stop_[0]);
  ::close(stop_[1]);
}

std::string FakeNameServer::server() const {
  return "127.0.0.1:" + std::to_string(port_);
}

void FakeNameServer::run() {
  for (;;) {
    pollfd fds[2] = {{stop_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents != 0) return;
    char buffer[1500];
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 12) continue;
    const std::string reply = answer(std::string(buffer, static_cast<size_t>(n)));
    if (!reply.empty()) {
      ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }
}

// The reply to one query of one question: its addresses of the type asked,
// NXDOMAIN for a name not given.
std::string FakeNameServer::answer(const std::string& query) const {
  size_t at = 12;
  std::string name;
  while (at < query.size() && query[at] != 0) {
    const size_t label = static_cast<unsigned char>(query[at]);
    if (at + 1 + label > query.size()) return "";
    if (!name.empty()) name += '.';
    for (size_t i = 0; i < label; ++i) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(query[at + 1 + i])));
    }
    at += 1 + label;
  }
  if (at + 5 > query.size()) return "";
  const int type = get16(query, at + 1);
  const std::string question = query.substr(12, at + 5 - 12);
  const auto found = names_.find(name);
  std::vector<std::string> rdata;
  if (found != names_.end()) {
    for (const std::string& text : found->second) {
      const bool v6 = text.find(':') != std::string::npos;
      unsigned char bytes[16];
      if (v6 && type == kTypeAaaa && ::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
        rdata.emplace_back(reinterpret_cast<char*>(bytes), 16);
      } else if (!v6 && type == kTypeA && ::inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        rdata.emplace_back(reinterpret_cast<char*>(bytes), 4);
      }
    }
  }
  std::string reply = query.substr(0, 2);                 // the query's id
  put16(reply, found == names_.end() ? 0x8183 : 0x8180);  // a response, or NXDOMAIN
  put16(reply, 1);
  put16(reply, static_cast<int>(rdata.size()));
  put16(reply, 0);
  put16(reply, 0);
  reply += question;
  for (const std::string& data : rdata) {
    put16(reply, 0xc00c);  // the name of the question
    put16(reply, data.size() == 16 ? kTypeAaaa : kTypeA);
    put16(reply, 1);
    put16(reply, 0);
    put16(reply, 60);
    put16(reply, static_cast<int>(data.size()));
    reply += data;
  }
  return reply;
}

}  // namespace hrmd::testing
