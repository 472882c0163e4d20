// Starting a TCP connection without waiting for it, behind an interface so
// that a test can give a connection that completes at once, is refused, or
// never completes (net/connection_attempt.h waits for it by poll).
#pragma once

#include "net/ip_address.h"

namespace hrmd::net {

class Connector {
 public:
  virtual ~Connector() = default;
  // Starts connecting to `address` at `port`: `fd` is a non-blocking socket,
  // to be polled for POLLOUT, then asked result(). Returns 0, or the errno of
  // a failure known at once (`fd` then -1).
  virtual int start(const IpAddress& address, int port, int& fd) = 0;
  // Once `fd` polled writable (or in error): 0 when connected, else why not
  // (ECONNREFUSED, ETIMEDOUT, ...).
  virtual int result(int fd) = 0;
  virtual void close(int fd) = 0;
};

// The system's sockets: SOCK_NONBLOCK and SOCK_CLOEXEC, connect(), and the
// socket's pending error once it polls writable.
class SystemConnector : public Connector {
 public:
  int start(const IpAddress& address, int port, int& fd) override;
  int result(int fd) override;
  void close(int fd) override;
};

}  // namespace hrmd::net
