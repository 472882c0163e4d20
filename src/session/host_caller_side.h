// The caller's side of a gateway call over the door's own host and
// transport (terminal/): the gateway polls the transport's descriptors,
// reads keys through the host's decoder, and sends through the host's
// translation and the transport, so the caller meets the gateway on the
// same connection, in the same mode, as every other screen.
#pragma once

#include "gateway/caller_side.h"
#include "terminal/stream_host.h"
#include "terminal/transport.h"

namespace hrmd {

class HostCallerSide : public CallerSide {
 public:
  // The window the board is told: the caller's terminal's when standard
  // input is one (`terminalFd`, -1 for none), else 80 by 24.
  HostCallerSide(StreamHost& host, Transport& transport, int terminalFd = -1);

  int inputDescriptor() const override { return transport_.inputDescriptor(); }
  int outputDescriptor() const override { return transport_.outputDescriptor(); }
  void readKeys(const std::function<void(const std::string& key)>& take) override;
  double keysDue() const override { return host_.keysDue(); }
  double timeEnds() const override { return host_.timeEnds(); }
  void translate(std::string_view bytes, std::string& out) const override {
    host_.translateForCaller(bytes, out);
  }
  // A send that fails for a reason that may pass is, during a relay, taken
  // for a connection that is gone: the relay cannot wait on it.
  size_t sendSome(std::string_view bytes) override;
  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  void relayBegins() override { host_.relayBegins(); }
  void relayEnded() override { host_.afterRelay(); }

 private:
  StreamHost& host_;
  Transport& transport_;
  int columns_ = 80;
  int rows_ = 24;
};

}  // namespace hrmd
