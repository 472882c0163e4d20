// The caller's connection over file descriptors: standard input and output,
// or one socket for both ways. Every wait is one ppoll() until its deadline,
// so an idle door sleeps in the kernel instead of spinning, and a stop
// signal wakes it (host/signals.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "terminal/transport.h"

namespace hrmd {

class FdTransport : public Transport {
 public:
  // A send that makes no progress for this long has stalled.
  static constexpr double kSendStallSeconds = 10;

  // Reads `inFd` and writes `outFd` (the same descriptor for a socket); does
  // not own them and never changes their flags, which the BBS shares.
  // `interrupted`, when given, is asked whenever a signal cuts a wait
  // short and during a stalled send: true ends the send as kFailed at once.
  // `stallSeconds` is the send bound. On a TCP socket TCP_NODELAY is set
  // for the call and put back as it was when the transport is destroyed.
  FdTransport(int inFd, int outFd, Clock& clock, std::function<bool()> interrupted = {},
              double stallSeconds = kSendStallSeconds);
  ~FdTransport() override;
  FdTransport(const FdTransport&) = delete;
  FdTransport& operator=(const FdTransport&) = delete;

  // End of input, and the errors of a connection that is gone (EIO, EPIPE,
  // ECONNRESET, ...), are kEnd; a signal gives kNothing.
  ReceiveResult receive(std::string& bytes, double until) override;
  // Tries the whole frame in one write, and waits (ppoll) only for what did
  // not fit; handles partial writes and EAGAIN. EPIPE, EIO, ECONNRESET and
  // the like are kGone. A caller who stops taking bytes cannot block the
  // door for longer than the send bound.
  SendResult send(std::string_view bytes) override;
  int inputDescriptor() const override { return inFd_; }
  int outputDescriptor() const override { return outFd_; }
  // One write of what fits: on a descriptor that may block, only after a
  // look says there is room, and no more than that room surely holds.
  SendResult sendSome(std::string_view bytes, size_t& sent) override;

 private:
  // Waits up to `seconds` until outFd_ takes bytes; false on a stall or an
  // interruption.
  bool waitWritable(double seconds, bool& gone);
  // One write of up to `size` bytes that never blocks for long: -1 with
  // errno as write() sets it.
  ssize_t writeSome(const char* data, size_t size);

  int inFd_;
  int outFd_;
  bool outIsSocket_;
  // A descriptor of its own, opened without blocking, on the same terminal
  // or pipe as outFd_ (the BBS's descriptor keeps its flags); -1 when there
  // is none and writes go in small pieces after ppoll said there is room.
  int nonBlockingOut_ = -1;
  int savedNoDelay_ = -1;  // TCP_NODELAY before the call; -1: not a TCP socket
  Clock& clock_;
  std::function<bool()> interrupted_;
  double stallSeconds_;
};

// True for errno values that mean the caller's connection is gone.
bool isHangUpError(int err);

}  // namespace hrmd
