// Hosts that a telnet address must never name: a caller's telnet program
// would take them to mean the caller's own machine, or no machine at all.
// The builder writes no such address and the door shows none.
#pragma once

#include <string_view>

namespace hrmd {

// Whether `host` is an unspecified or loopback address: IPv4 0.0.0.0/8
// ("this network", which Linux connects to the machine itself) and
// 127.0.0.0/8 (in every form a resolver reads as a number, "127.1" and
// "0x7f.0.0.1" too), IPv6 ::/96 (:: and ::1, and the IPv4-compatible
// addresses no network routes), those IPv4 ones mapped into IPv6
// ("::ffff:127.0.0.1"); or a name that resolves to loopback on the
// machines of today: localhost and the names under it ("bbs.localhost"),
// localhost4, localhost6, ip6-localhost and ip6-loopback, each also under
// .localdomain (and localhost4.localdomain4, localhost6.localdomain6), in
// any case and with or without a final '.'.
bool isUnreachableHost(std::string_view host);

}  // namespace hrmd
