// The connection layer's outside world for tests: a resolver that answers
// from a table (at its next process(), or never), a connector whose
// connections complete at once, are refused or never complete, and a
// poller whose clock jumps to a wait's deadline once nothing more can
// happen, so no test sleeps for a timeout.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/connector.h"
#include "net/poller.h"
#include "net/resolver.h"

namespace hrmd::testing {

class TestResolver : public net::Resolver {
 public:
  // `host` resolves to `addresses` (texts), at the next process().
  void add(const std::string& host, const std::vector<std::string>& addresses) {
    net::Resolution r{true, {}, ""};
    for (const std::string& text : addresses) r.addresses.push_back(*net::IpAddress::parse(text));
    table_[host] = r;
  }
  // `host` is never answered.
  void neverAnswer(const std::string& host) { silent_.insert(host); }

  Query resolve(const std::string& host, Done done) override {
    const Query query = next_++;
    asked_.push_back(host);
    if (!silent_.count(host)) pending_[query] = {host, std::move(done)};
    return query;
  }
  void cancel(Query query) override {
    pending_.erase(query);
    ++cancelled_;
  }
  void watches(std::vector<net::Watch>&) override {}
  std::optional<double> deadline(double now) override {
    if (pending_.empty()) return std::nullopt;
    return now;
  }
  void process(const std::vector<pollfd>&) override {
    std::map<Query, Pending> answering;
    answering.swap(pending_);
    for (auto& [query, pending] : answering) {
      const auto found = table_.find(pending.host);
      pending.done(found != table_.end() ? found->second : net::Resolution{false, {}, "not found"});
    }
  }

  const std::vector<std::string>& asked() const { return asked_; }
  int cancelled() const { return cancelled_; }

 private:
  struct Pending {
    std::string host;
    Done done;
  };
  std::map<std::string, net::Resolution> table_;
  std::set<std::string> silent_;
  std::map<Query, Pending> pending_;
  std::vector<std::string> asked_;
  Query next_ = 1;
  int cancelled_ = 0;
};

// How a scripted connection to one address behaves.
enum class Connecting {
  kConnects,        // completes at once; the board then sends `bytes`, if any
  kRefusedAtOnce,   // connect() itself fails
  kRefused,         // polls writable, then refused
  kNeverCompletes,  // never polls writable
};

class ScriptedConnector : public net::Connector {
 public:
  struct Script {
    Connecting connecting = Connecting::kConnects;
    std::string bytes;     // what the board sends once connected
    bool hangsUp = false;  // and then it hangs up (shuts its side)
  };
  // `address:port` as IpAddress::textWithPort writes it.
  void script(const std::string& where, Script s) { scripts_[where] = std::move(s); }

  int start(const net::IpAddress& address, int port, int& fd) override {
    const std::string where = address.textWithPort(port);
    started_.push_back(where);
    const auto found = scripts_.find(where);
    const Script s =
        found != scripts_.end() ? found->second : Script{Connecting::kRefusedAtOnce, ""};
    fd = -1;
    switch (s.connecting) {
      case Connecting::kRefusedAtOnce:
        return ECONNREFUSED;
      case Connecting::kNeverCompletes: {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
        fd = ends[0];  // a pipe's read end never polls writable
        peers_[fd] = ends[1];
        return 0;
      }
      case Connecting::kConnects:
      case Connecting::kRefused: {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
          return errno;
        }
        fd = ends[0];
        peers_[fd] = ends[1];
        if (!s.bytes.empty()) (void)!::write(ends[1], s.bytes.data(), s.bytes.size());
        if (s.hangsUp) ::shutdown(ends[1], SHUT_WR);
        lastPeer_ = ends[1];
        if (s.connecting == Connecting::kRefused) refused_.insert(fd);
        return 0;
      }
    }
    return EINVAL;
  }
  int result(int fd) override { return refused_.count(fd) ? ECONNREFUSED : 0; }
  void close(int fd) override {
    ::close(fd);
    if (const auto peer = peers_.find(fd); peer != peers_.end()) {
      ::close(peer->second);
      peers_.erase(peer);
    }
    refused_.erase(fd);
    ++closed_;
  }
  ~ScriptedConnector() override {
    for (const auto& [fd, peer] : peers_) ::close(peer);
  }

  const std::vector<std::string>& started() const { return started_; }
  int closed() const { return closed_; }
  // The board's end of the last connection made (the test's to read and
  // write), until it is closed; -1 before any.
  int lastPeer() const { return lastPeer_; }

 private:
  std::map<std::string, Script> scripts_;
  std::map<int, int> peers_;
  std::set<int> refused_;
  std::vector<std::string> started_;
  int closed_ = 0;
  int lastPeer_ = -1;
};

class JumpingPoller : public net::Poller {
 public:
  // `quiet`: whether nothing more can come without time passing (by
  // default always, for descriptors whose state is all set); `settleMs`:
  // a last real look before a jump, for bytes still on their way over
  // loopback.
  explicit JumpingPoller(
      std::function<bool()> quiet = [] { return true; }, int settleMs = 0)
      : quiet_(std::move(quiet)), settleMs_(settleMs) {}

  double now() override { return now_; }
  int wait(std::vector<pollfd>& fds, double deadline) override {
    for (;;) {
      int ready = ::poll(fds.data(), fds.size(), 0);
      if (ready != 0) return ready;
      if (now_ >= deadline) return 0;
      if (quiet_()) {
        ready = ::poll(fds.data(), fds.size(), settleMs_);
        if (ready != 0) return ready;
        jumps_.push_back(deadline);
        now_ = deadline;
        return 0;
      }
      ready = ::poll(fds.data(), fds.size(), 10);
      if (ready != 0) return ready;
    }
  }
  void advance(double seconds) { now_ += seconds; }
  // The deadlines the clock jumped to, in order.
  const std::vector<double>& jumps() const { return jumps_; }

 private:
  std::function<bool()> quiet_;
  int settleMs_;
  double now_ = 1000.0;
  std::vector<double> jumps_;
};

}  // namespace hrmd::testing
