// The caller's side of a gateway call: the door's own connection to the
// caller, as the gateway polls it beside the board's. It stays the door
// host's (session/ wires it to the host and its transport): the same
// descriptors, the same key decoding, the same output path with its
// translation, and the same end of the call on a hang-up, a signal from
// the BBS or the end of the caller's time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace hrmd {

class CallerSide {
 public:
  virtual ~CallerSide() = default;

  // The descriptors to poll: for the caller's keys (POLLIN) and for room
  // to send to the caller (POLLOUT).
  virtual int inputDescriptor() const = 0;
  virtual int outputDescriptor() const = 0;
  // Reads what the caller sent without waiting, and hands each whole key
  // to `take` in the order typed. Ends the call (throws EndOfCall) on a
  // hang-up, a stop request or the end of the caller's time.
  virtual void readKeys(const std::function<void(const std::string& key)>& take) = 0;
  // When readKeys must run even with nothing to read (a lone ESC's wait);
  // infinity when never.
  virtual double keysDue() const = 0;
  // The moment the caller's time runs out; the next readKeys after it ends
  // the call.
  virtual double timeEnds() const = 0;
  // Appends `bytes` as the caller's stream takes them (the output path's
  // translation: UTF-8, a byte 255 doubled on raw telnet).
  virtual void translate(std::string_view bytes, std::string& out) const = 0;
  // Sends what the caller takes of `bytes` (translated already) without
  // waiting; returns how many. A hang-up ends the call.
  virtual size_t sendSome(std::string_view bytes) = 0;
  // The window the caller's terminal has, for the board: 80 by 24 unless
  // the caller's side says otherwise.
  virtual int columns() const = 0;
  virtual int rows() const = 0;
  // Around the relay, whose bytes change the caller's screen behind the
  // host's back: what the door gathered goes out first; afterwards its
  // colour is sent again and the idle backstop counts from then.
  virtual void relayBegins() = 0;
  virtual void relayEnded() = 0;
};

}  // namespace hrmd
