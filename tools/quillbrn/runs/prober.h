// The probe's engine: every telnet address tried once, a fixed number at
// once, each within the connect wait and then the first-byte wait: its
// name resolved, connected, the board's first bytes waited for, and the
// connection closed. Nothing is sent, so a board sees one connection that
// ends at once. One process, one poll, no thread.
#pragma once

#include <string>
#include <vector>

#include "net/address_rules.h"
#include "net/connector.h"
#include "net/poller.h"
#include "net/resolver.h"
#include "nodedb/probe_record.h"

namespace hrmd::quillbrn {

struct ProbeLimits {
  int concurrency = 32;         // attempts at once
  double connectSeconds = 10;   // to resolve and connect, every address of a name
  double firstByteSeconds = 5;  // from the connection to the board's first byte
};

struct ProbeTarget {
  std::string host;
  int port = 23;
};

struct ProbeTry {
  ProbeResult result = ProbeResult::kNotTried;
  // For -v: the address reached ("192.0.2.1:23"), or why none was.
  std::string detail;
  // When it ended, in seconds from the probe's start.
  double seconds = 0;
};

// The world the engine works in: the resolver, the connector and the
// poller's clock and wait. The real ones, or a test's.
struct ProbeNetwork {
  net::Resolver& resolver;
  net::Connector& connector;
  net::Poller& poller;
};

// Tries each target, returning their tries in the same order. The run
// takes about ceil(targets / concurrency) times the longest wait at most,
// however many boards are dark.
std::vector<ProbeTry> probeAll(const std::vector<ProbeTarget>& targets, ProbeNetwork& network,
                               const net::AddressRules& rules, const ProbeLimits& limits);

}  // namespace hrmd::quillbrn
