// The caller's connection as a plain stream of bytes, behind an interface so
// the host can be tested over memory. The real one is over file descriptors
// (host/fd_transport.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hrmd {

enum class ReceiveResult {
  kData,     // bytes were appended
  kNothing,  // nothing came by the deadline (or a signal cut the wait short)
  kEnd,      // end of input: the caller hung up
  kFailed,   // the connection reported an error that may pass
};

enum class SendResult {
  kSent,     // every byte was sent
  kStalled,  // the caller stopped taking bytes for longer than the send bound
  kGone,     // the caller hung up
  kFailed,   // the connection reported an error that may pass
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Waits for input until the moment `until` on the door's clock (a moment
  // passed: not at all; infinity: as long as it takes) and appends what
  // came to `bytes`. The wait sleeps in the kernel; a stop signal from the
  // BBS cuts it short.
  virtual ReceiveResult receive(std::string& bytes, double until) = 0;
  // Sends all of `bytes` (a whole frame), waiting as long as the caller
  // keeps taking them. On kStalled or kFailed a part of the bytes may have
  // gone out.
  virtual SendResult send(std::string_view bytes) = 0;

  // For a loop that polls the caller's connection beside descriptors of its
  // own (the telnet gateway): the descriptor to poll for the caller's bytes
  // (POLLIN) and the one to poll for room to send (POLLOUT); -1 when the
  // connection has none (a test's, in memory).
  virtual int inputDescriptor() const { return -1; }
  virtual int outputDescriptor() const { return -1; }
  // Sends what of `bytes` the connection takes now, without waiting;
  // `sent` says how much (0 when it has no room). kGone when the caller
  // hung up, kFailed for an error that may pass. By default the whole of
  // `bytes`, as send() sends it.
  virtual SendResult sendSome(std::string_view bytes, size_t& sent) {
    const SendResult result = send(bytes);
    sent = result == SendResult::kSent ? bytes.size() : 0;
    return result;
  }
};

}  // namespace hrmd
