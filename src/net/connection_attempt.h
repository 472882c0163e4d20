// One connection to a board: its name resolved (or its address taken as
// written), each address judged by the rules, and those allowed tried in
// turn until one connects, all within one wait. Nothing blocks: the caller
// polls what watch() names beside its own descriptors (and the resolver's),
// until deadline(), and calls step() after every poll. One process and no
// thread serve any number of attempts at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net/address_rules.h"
#include "net/connector.h"
#include "net/ip_address.h"
#include "net/outcome.h"
#include "net/resolver.h"
#include "net/watch.h"

namespace hrmd::net {

class ConnectionAttempt {
 public:
  enum class State { kIdle, kResolving, kConnecting, kConnected, kFailed };

  // The three must outlive the attempt.
  ConnectionAttempt(Resolver& resolver, Connector& connector, const AddressRules& rules)
      : resolver_(resolver), connector_(connector), rules_(rules) {}
  // Closes a socket not taken and cancels a query under way.
  ~ConnectionAttempt();
  ConnectionAttempt(const ConnectionAttempt&) = delete;
  ConnectionAttempt& operator=(const ConnectionAttempt&) = delete;

  // Starts on `host` (a name, or an IP address as written) at `port`, to
  // be connected within `waitSeconds` of `now`: the resolution and every
  // address's try share that wait, each address the rest of it divided by
  // the addresses still to try, so a silent first address leaves time for
  // the next. An attempt may be started again once it has ended.
  void start(const std::string& host, int port, double waitSeconds, double now);

  State state() const { return state_; }
  bool ended() const { return state_ == State::kConnected || state_ == State::kFailed; }
  // The socket to poll (for POLLOUT) while connecting; none otherwise.
  std::optional<Watch> watch() const;
  // When step() must run even with nothing ready: the end of the wait of
  // the name or of the address being tried; none once ended.
  std::optional<double> deadline() const;
  // Moves on after a poll: `revents` is what it gave watch()'s descriptor
  // (0 when none was polled or it was not ready), `now` the time after it.
  void step(short revents, double now);

  // Once failed: how, and a line saying why for the sysop ("10.0.0.5 is a
  // private address", "192.0.2.1:23: Connection refused").
  Outcome failure() const { return failure_; }
  const std::string& detail() const { return detail_; }
  // Once connected: the address reached, and the socket, which is the
  // caller's to close from then on.
  const IpAddress& address() const { return address_; }
  int takeSocket();
  // Once connected and the socket taken, when the board there said nothing
  // (the probe's wait for a first byte): the name's next address tried
  // within `waitSeconds` of `now`, as start() tries them. False, and the
  // attempt left as it is, when no address is left.
  bool tryAnother(double waitSeconds, double now);

 private:
  void resolved(const Resolution& resolution, double now);
  void tryNext(double now);
  void fail(Outcome outcome, std::string detail);
  void closeSocket();

  Resolver& resolver_;
  Connector& connector_;
  const AddressRules& rules_;
  State state_ = State::kIdle;
  std::string host_;
  int port_ = 0;
  double end_ = 0;         // the end of the whole wait
  double addressEnd_ = 0;  // the end of the current address's share
  std::optional<Resolver::Query> query_;
  std::optional<Resolution> answer_;  // come from the resolver, not yet acted on
  std::vector<IpAddress> addresses_;  // those allowed, to try in order
  size_t next_ = 0;
  int fd_ = -1;
  int lastError_ = 0;  // the last address's failure
  IpAddress address_;
  Outcome failure_ = Outcome::kNoAnswer;
  std::string detail_;
};

}  // namespace hrmd::net
