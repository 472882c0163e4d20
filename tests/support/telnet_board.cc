#include "support/telnet_board.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace hrmd::testing {

namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                        kSe = 240;
constexpr unsigned char kEcho = 1, kSga = 3, kBinary = 0, kTtype = 24, kNaws = 31, kCompress2 = 86,
                        kNobodysOption = 200;
// What the board keeps waiting to go out at most, for the scripts without end.
constexpr size_t kOutputAhead = 64 * 1024;

std::string command(unsigned char verb, unsigned char option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

const char* verbName(unsigned char verb) {
  switch (verb) {
    case kWill:
      return "WILL";
    case kWont:
      return "WONT";
    case kDo:
      return "DO";
    default:
      return "DONT";
  }
}

// One screenful of ANSI art: colours and the block characters, no 255.
std::string artLine(uint64_t n) {
  std::string line = "\x1b[1;3" + std::to_string(n % 8) + "m";
  for (int i = 0; i < 72; ++i) line += static_cast<char>(0xB0 + (i + n) % 4);
  return line + "\r\n";
}

}  // namespace

std::string TelnetBoard::bannerData() {
  std::string data = "\x1b[1;33mWelcome to the Loopback BBS\x1b[0m\r\n";
  for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
  return data + kBannerEnd;
}

TelnetBoard::TelnetBoard(BoardScript script, size_t floodBytes)
    : script_(script), floodBytes_(floodBytes) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), length) != 0 ||
      ::listen(listener_, 8) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0 ||
      ::pipe2(hangUp_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("the telnet board cannot listen");
  }
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length);
  port_ = ntohs(at.sin_port);
  thread_ = std::thread([this] { run(); });
}

TelnetBoard::~TelnetBoard() {
  (void)!::write(stop_[1], "x", 1);
  thread_.join();
  for (int fd : {listener_, stop_[0], stop_[1], hangUp_[0], hangUp_[1]}) ::close(fd);
}

void TelnetBoard::run() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      heard_ = BoardHeard{};
      state_ = 0;
      connected_ = true;
    }
    changed_.notify_all();
    serve(fd);
    ::close(fd);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connected_ = false;
      ++served_;
    }
    changed_.notify_all();
    char drained[16];
    while (::read(hangUp_[0], drained, sizeof drained) > 0) {
    }
  }
}

void TelnetBoard::serve(int fd) {
  std::string out;
  uint64_t made = 0;  // lines or commands made so far
  uint64_t seed = 12345;
  size_t flooded = 0;
  switch (script_) {
    case BoardScript::kTelnet:
      out =
          command(kWill, kEcho) + command(kWill, kSga) + command(kWill, kBinary) +
          command(kDo, kBinary) + command(kDo, kTtype) + command(kDo, kNaws) +
          command(kDo, kNobodysOption) +
          std::string{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kTtype), 1,
                      static_cast<char>(kIac), static_cast<char>(kSe)};
      for (char c : bannerData()) {
        out += c;
        if (c == static_cast<char>(kIac)) out += c;
      }
      break;
    case BoardScript::kEndlessSubnegotiation:
      out = {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kNobodysOption)};
      break;
    case BoardScript::kCompress:
      out = {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kCompress2),
             static_cast<char>(kIac), static_cast<char>(kSe)};
      for (int i = 0; i < 4096; ++i)
        out += static_cast<char>((seed = seed * 6364136223846793005u + 1) >> 56);
      break;
    default:
      break;
  }
  bool closing = false;
  for (;;) {
    // The scripts without end make more as what they made goes out.
    while (out.size() < kOutputAhead && !closing) {
      if (script_ == BoardScript::kFlood) {
        if (flooded >= floodBytes_) {
          closing = true;
          break;
        }
        std::string line = artLine(made++);
        line.resize(std::min(line.size(), floodBytes_ - flooded));
        flooded += line.size();
        out += line;
      } else if (script_ == BoardScript::kEndlessCommands) {
        static constexpr unsigned char kVerbs[] = {kWill, kDo, kWont, kDont};
        out += command(kVerbs[made % 4], static_cast<unsigned char>((made / 4) % 256));
        ++made;
      } else if (script_ == BoardScript::kEndlessSubnegotiation) {
        out.append(1024, 'x');
      } else if (script_ == BoardScript::kGarbage) {
        for (int i = 0; i < 1024; ++i) {
          out += static_cast<char>((seed = seed * 6364136223846793005u + 1) >> 56);
        }
      } else {
        break;
      }
    }
    if (closing && out.empty()) return;
    pollfd fds[3] = {{fd, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0},
                     {stop_[0], POLLIN, 0},
                     {hangUp_[0], POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) continue;
    if (fds[1].revents || fds[2].revents) return;
    if (fds[0].revents & POLLOUT) {
      const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
      if (n > 0) out.erase(0, static_cast<size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[4096];
      const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
      if (n == 0) return;
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return;
      }
      const size_t before = heard().data.size();
      take(bytes, static_cast<size_t>(n));
      if (script_ == BoardScript::kTelnet && !closing) {
        const BoardHeard now = heard();
        for (size_t i = before; i < now.data.size(); ++i) {
          out += now.data[i];
          if (now.data[i] == static_cast<char>(kIac)) out += now.data[i];
        }
        if (now.data.ends_with(kHangUpRequest)) {
          out += kGoodbye;
          closing = true;
        }
      }
    }
  }
}

// Data, IAC IAC, the four verbs with their option, SB ... IAC SE.
void TelnetBoard::take(const char* bytes, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    heard_.raw += static_cast<char>(c);
    switch (state_) {
      case 0:  // data
        if (c == kIac) {
          state_ = 1;
        } else {
          heard_.data += static_cast<char>(c);
        }
        break;
      case 1:  // after IAC
        if (c == kIac) {
          heard_.data += static_cast<char>(c);
          state_ = 0;
        } else if (c >= kWill && c <= kDont) {
          option_ = c;
          state_ = 2;
        } else if (c == kSb) {
          sub_.clear();
          state_ = 3;
        } else {
          state_ = 0;
        }
        break;
      case 2:  // the verb's option
        heard_.answers.push_back(std::string(verbName(static_cast<unsigned char>(option_))) + " " +
                                 std::to_string(c));
        state_ = 0;
        break;
      case 3:  // subnegotiation
        if (c == kIac) {
          state_ = 4;
        } else {
          sub_ += static_cast<char>(c);
        }
        break;
      case 4:  // IAC in a subnegotiation
        if (c == kSe) {
          if (sub_.size() >= 2 && static_cast<unsigned char>(sub_[0]) == kTtype && sub_[1] == 0) {
            heard_.terminalType = sub_.substr(2);
          } else if (sub_.size() == 5 && static_cast<unsigned char>(sub_[0]) == kNaws) {
            const auto byte = [&](int k) { return static_cast<unsigned char>(sub_[k]); };
            heard_.columns = byte(1) * 256 + byte(2);
            heard_.rows = byte(3) * 256 + byte(4);
          }
          if (!sub_.empty()) {
            heard_.answers.push_back("SB " + std::to_string(static_cast<unsigned char>(sub_[0])));
          }
          state_ = 0;
        } else {
          sub_ += static_cast<char>(c);
          state_ = 3;
        }
        break;
    }
  }
  changed_.notify_all();
}

BoardHeard TelnetBoard::heard() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heard_;
}

bool TelnetBoard::waitServed(int count, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return served_.load() >= count; });
}

bool TelnetBoard::waitConnected(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return connected_.load(); });
}

bool TelnetBoard::waitHeard(const std::string& text, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return heard_.data.ends_with(text); });
}

void TelnetBoard::hangUp() {
  (void)!::write(hangUp_[1], "x", 1);
}

}  // namespace hrmd::testing
