// What the sysop allows of the telnet gateway (harrowmeldine --gateway and
// the options after it): off unless turned on; the connection layer's
// address rules with the ranges the sysop allowed; the ports a call may
// go to; how long a connection is tried and the longest call.
#pragma once

#include <string>
#include <vector>

#include "net/address_rules.h"

namespace hrmd {

struct GatewaySettings {
  bool on = false;
  net::AddressRules rules;
  // The ports a board may be called at; empty: any.
  std::vector<int> ports;
  // How long a connection is tried, the name's resolution included.
  double connectSeconds = 20;
  // The longest gateway call, in minutes; 0: the caller's time left.
  int minutes = 0;

  bool portAllowed(int port) const;
};

// A telnet address as the record screen shows it ("bbs.example.net",
// "bbs.example.net:2323", "[2001:db8::1]:2323", "192.0.2.1:23") split into
// its host and port (23 when none is written). False for anything else.
bool splitTelnetAddress(const std::string& address, std::string& host, int& port);

}  // namespace hrmd
