// The caller's connection over file descriptors: standard input and output,
// or one socket for both ways. Waits are poll() with a timeout, so an idle
// door sleeps in the kernel instead of spinning.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/transport.h"

namespace hrmd {

class FdTransport : public Transport {
 public:
  // A send that makes no progress for this long has stalled.
  static constexpr double kSendStallSeconds = 10;

  // Reads `inFd` and writes `outFd` (the same descriptor for a socket); does
  // not own them and never changes their flags, which the BBS shares.
  // `interrupted`, when given, is asked whenever a signal cuts a wait
  // short and during a stalled send: true ends the send as kFailed at once.
  // `stallSeconds` is the send bound.
  FdTransport(int inFd, int outFd, Clock& clock, std::function<bool()> interrupted = {},
              double stallSeconds = kSendStallSeconds);

  // End of input, and the errors of a connection that is gone (EIO, EPIPE,
  // ECONNRESET, ...), are kEnd; a signal gives kNothing.
  ReceiveResult receive(std::string& bytes, double seconds) override;
  // Handles partial writes and EAGAIN; EPIPE, EIO, ECONNRESET and the like
  // are kGone. Writes go out in small pieces, each once poll() says the
  // descriptor takes bytes, so a stalled caller cannot block the door for
  // long.
  SendResult send(std::string_view bytes) override;

 private:
  // Waits up to `seconds` until outFd_ takes bytes; false on a stall or an
  // interruption.
  bool waitWritable(double seconds, bool& gone);

  int inFd_;
  int outFd_;
  bool outIsSocket_;
  Clock& clock_;
  std::function<bool()> interrupted_;
  double stallSeconds_;
};

// True for errno values that mean the caller's connection is gone.
bool isHangUpError(int err);

}  // namespace hrmd
