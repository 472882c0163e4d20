// The loop a caller of the connection layer runs, for the tests: one
// attempt and its resolver polled until the attempt ends.
#pragma once

#include <algorithm>
#include <vector>

#include "net/connection_attempt.h"
#include "net/poller.h"
#include "net/resolver.h"

namespace hrmd::testing {

inline void runToEnd(net::ConnectionAttempt& attempt, net::Resolver& resolver,
                     net::Poller& poller) {
  while (!attempt.ended()) {
    std::vector<net::Watch> watches;
    resolver.watches(watches);
    const std::optional<net::Watch> own = attempt.watch();
    if (own) watches.push_back(*own);
    std::vector<pollfd> fds;
    for (const net::Watch& w : watches) fds.push_back({w.fd, w.events, 0});
    double deadline = attempt.deadline().value_or(poller.now());
    if (const std::optional<double> r = resolver.deadline(poller.now()))
      deadline = std::min(deadline, *r);
    poller.wait(fds, deadline);
    resolver.process(fds);
    attempt.step(own ? net::eventsOf(fds, own->fd) : 0, poller.now());
  }
}

}  // namespace hrmd::testing
