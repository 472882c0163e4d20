// Turning a board's name into its addresses without waiting: a name is
// handed over, and its answer comes later from process(), called by the
// caller's own loop when the resolver's descriptors are ready or its
// deadline has passed. One slow name never holds up the others, and
// nothing blocks, so a probe's many names and the gateway's caller are
// served by one poll. Abstract so that a test can answer at once, never,
// or with the addresses it chooses (net/ares_resolver.h is the real one).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/ip_address.h"
#include "net/watch.h"

namespace hrmd::net {

struct Resolution {
  bool found = false;
  std::vector<IpAddress> addresses;  // in the order to try them, when found
  std::string why;                   // when not: "not found", "the name servers did not answer"
};

class Resolver {
 public:
  using Query = uint64_t;
  using Done = std::function<void(const Resolution&)>;

  virtual ~Resolver() = default;
  // Starts resolving `host`, a name; `done` is called once with the answer,
  // from process(), or within this call when the answer is at hand, unless
  // the query is cancelled first. Returns the query, for cancel().
  virtual Query resolve(const std::string& host, Done done) = 0;
  // `done` of `query` will not be called; a query answered already is no
  // matter.
  virtual void cancel(Query query) = 0;
  // The descriptors to poll for the queries under way (appended).
  virtual void watches(std::vector<Watch>& out) = 0;
  // When process() must run even if no descriptor is ready (a query's
  // retry or its end), in the caller's clock given its `now`; none while
  // nothing is under way.
  virtual std::optional<double> deadline(double now) = 0;
  // Handles what `polled` (the caller's poll, its revents set) says of the
  // resolver's descriptors, and every deadline passed; answers the queries
  // it can.
  virtual void process(const std::vector<pollfd>& polled) = 0;
};

}  // namespace hrmd::net
