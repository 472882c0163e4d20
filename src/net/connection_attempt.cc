/*
 * Carries one connection from a host name to a connected socket as a state machine that the
 * caller's polls drive. start() sets the query going, resolved() filters the answer through the
 * rules, and tryNext() opens addresses in order until one is under way; step() picks up each
 * result and goes back to tryNext() after a failure. A single address's failure is only kept in
 * lastError_, and the attempt fails when the list runs out. The socket in fd_ belongs to the
 * attempt until takeSocket().
 */
#include "net/connection_attempt.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace hrmd::net {

ConnectionAttempt::~ConnectionAttempt() {
  // The resolver's callback holds `this`, so a query left waiting could write its answer into an
  // attempt that is gone.
  if (query_) resolver_.cancel(*query_);
  closeSocket();
}

void ConnectionAttempt::start(const std::string& host, int port, double waitSeconds, double now) {
  if (query_) resolver_.cancel(*query_);
  query_.reset();
  closeSocket();
  host_ = host;
  port_ = port;
  end_ = now + waitSeconds;
  answer_.reset();
  addresses_.clear();
  next_ = 0;
  lastError_ = 0;
  detail_.clear();
  if (const std::optional<IpAddress> literal = IpAddress::parse(host)) {
    resolved({true, {*literal}, ""}, now);
    return;
  }
  state_ = State::kResolving;
  // The answer is kept until the next step, which knows the time; one at
  // hand at once is acted on here.
  const Resolver::Query query =
      resolver_.resolve(host, [this](const Resolution& resolution) { answer_ = resolution; });
  // The resolver may call back before resolve() returns. query_ then stays empty, since there is
  // nothing left to cancel.
  if (answer_) {
    const Resolution answer = std::move(*answer_);
    answer_.reset();
    resolved(answer, now);
    return;
  }
  query_ = query;
}

std::optional<Watch> ConnectionAttempt::watch() const {
  if (state_ != State::kConnecting) return std::nullopt;
  return Watch{fd_, POLLOUT};
}

std::optional<double> ConnectionAttempt::deadline() const {
  if (state_ == State::kResolving) return end_;
  if (state_ == State::kConnecting) return addressEnd_;
  return std::nullopt;
}

void ConnectionAttempt::step(short revents, double now) {
  if (state_ == State::kResolving) {
    // Looked at before the clock, so an answer that comes in the same poll as the end of the wait
    // is still used.
    if (answer_) {
      query_.reset();
      const Resolution answer = std::move(*answer_);
      answer_.reset();
      resolved(answer, now);
    } else if (now >= end_) {
      resolver_.cancel(*query_);
      query_.reset();
      fail(Outcome::kNameNotFound, host_ + ": the name servers did not answer within the wait");
    }
    return;
  }
  if (state_ != State::kConnecting) return;
  if ((revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
    const int err = connector_.result(fd_);
    if (err == 0) {
      state_ = State::kConnected;
      return;
    }
    lastError_ = err;
  } else if (now >= addressEnd_) {
    lastError_ = ETIMEDOUT;
  } else {
    return;
  }
  // tryNext() puts the next socket into fd_, so the failed one must be closed first or its
  // descriptor would be lost.
  closeSocket();
  tryNext(now);
}

int ConnectionAttempt::takeSocket() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool ConnectionAttempt::tryAnother(double waitSeconds, double now) {
  // next_ still stands after the address that connected, so the search goes on from there and
  // tries none twice.
  if (state_ != State::kConnected || fd_ >= 0 || next_ >= addresses_.size()) return false;
  end_ = now + waitSeconds;
  lastError_ = 0;
  tryNext(now);
  return true;
}

// Keeps the addresses the rules allow, each once, and tries the first;
// with none, the attempt ends not allowed, naming the first address and
// its kind.
void ConnectionAttempt::resolved(const Resolution& resolution, double now) {
  if (!resolution.found || resolution.addresses.empty()) {
    fail(Outcome::kNameNotFound, host_ + ": " + (resolution.found ? "no address" : resolution.why));
    return;
  }
  std::string refused;
  for (const IpAddress& address : resolution.addresses) {
    AddressKind kind = AddressKind::kPublic;
    if (!rules_.permits(address, &kind)) {
      if (refused.empty()) refused = address.text() + " is " + std::string(kindText(kind));
      continue;
    }
    // A repeated address would take a share of the wait for itself.
    if (std::find(addresses_.begin(), addresses_.end(), address) == addresses_.end()) {
      addresses_.push_back(address);
    }
  }
  if (addresses_.empty()) {
    fail(Outcome::kNotAllowed, refused);
    return;
  }
  tryNext(now);
}

void ConnectionAttempt::tryNext(double now) {
  while (next_ < addresses_.size()) {
    address_ = addresses_[next_];
    const size_t left = addresses_.size() - next_;
    ++next_;
    const int err = connector_.start(address_, port_, fd_);
    if (err != 0) {
      lastError_ = err;
      continue;
    }
    state_ = State::kConnecting;
    // `left` counts this address too. With 9 seconds and three addresses the first gets 3; if it
    // fails after 1 second, the second gets 8 / 2 = 4. The last gets all that remains.
    addressEnd_ = now + std::max(0.0, end_ - now) / static_cast<double>(left);
    return;
  }
  const std::string where = address_.textWithPort(port_);
  // The last address tried decides the outcome: one that refused followed by one that stayed
  // silent ends as kNoAnswer.
  if (lastError_ == ECONNREFUSED) {
    fail(Outcome::kRefused, where + ": " + std::strerror(lastError_));
  } else {
    fail(Outcome::kNoAnswer,
         where + ": " +
             (lastError_ == ETIMEDOUT ? "no answer within the wait"
                                      : std::string(std::strerror(lastError_))));
  }
}

void ConnectionAttempt::fail(Outcome outcome, std::string detail) {
  state_ = State::kFailed;
  failure_ = outcome;
  detail_ = std::move(detail);
}

void ConnectionAttempt::closeSocket() {
  if (fd_ >= 0) connector_.close(fd_);
  fd_ = -1;
}

}  // namespace hrmd::net
