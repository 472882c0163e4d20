// The telnet gateway: T on a record screen calls the board on it, and the
// caller is on the board until he comes back with Ctrl-], the board hangs
// up or a limit is reached; then the record screen again. One process and
// no thread: the caller's side and the board's are polled together in one
// wait, each direction through a fixed buffer, and the side that cannot
// take more holds the other back (the board is not read while the caller's
// buffer is full, so a board sending without end costs no memory, and a
// caller's keys past what the board takes are dropped). The caller's keys
// are read at every wake, so Ctrl-], a hang-up and a signal from the BBS
// always end the call at once.
#pragma once

#include <optional>
#include <string>

#include "browser/record_browser.h"
#include "door/door.h"
#include "gateway/caller_side.h"
#include "gateway/gateway_log.h"
#include "gateway/gateway_settings.h"
#include "net/connector.h"
#include "net/poller.h"
#include "net/resolver.h"

namespace hrmd {

class TelnetGateway : public BoardCaller {
 public:
  // Ctrl-], which telnet programs take for the way back.
  static constexpr char kWayBack = '\x1d';
  // Each direction's buffer.
  static constexpr size_t kBufferBytes = 64 * 1024;
  // The most read from the board at once.
  static constexpr size_t kBoardReadBytes = 16 * 1024;

  // Every argument must outlive the gateway. `poller` waits and tells the
  // time on the door's clock (the one `door.clock` of callBoard is).
  TelnetGateway(const GatewaySettings& settings, CallerSide& caller, net::Resolver& resolver,
                net::Connector& connector, net::Poller& poller)
      : settings_(settings),
        caller_(caller),
        resolver_(resolver),
        connector_(connector),
        poller_(poller) {}

  // Calling, then the call: see BoardCaller. Notes the call's two lines in
  // door.log.
  void callBoard(Door& door, const std::string& address, int recordNumber) override;

 private:
  struct Call;
  std::optional<GatewayEnd> connect(Call& call);
  GatewayEnd relay(Call& call);

  const GatewaySettings& settings_;
  CallerSide& caller_;
  net::Resolver& resolver_;
  net::Connector& connector_;
  net::Poller& poller_;
};

}  // namespace hrmd
