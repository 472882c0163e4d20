// What a telnet address's host may be, for the builder that writes it and
// the door that shows it alike: a host name or an IP address written whole,
// and none that leads to the caller's own machine or to no machine.
#pragma once

#include <string_view>

namespace hrmd {

// A host name: at least two labels joined by '.', each 1 to 63 letters,
// digits and '-' (not first or last), 253 characters in all, the last label
// no number (so "1.2.3.999" is none) and longer than one letter.
bool isHostName(std::string_view text);
// Four decimal numbers 0 to 255 joined by '.', without leading zeros (which
// some programs read as octal).
bool isIpv4Address(std::string_view text);
// An IPv6 address as RFC 4291 writes it ("2001:db8::1", "::ffff:192.0.2.1").
bool isIpv6Address(std::string_view text);
// One of the three.
bool isHost(std::string_view text);

// A host a telnet address may name: isHost, and not isUnreachableHost.
bool isTelnetHost(std::string_view text);

}  // namespace hrmd
