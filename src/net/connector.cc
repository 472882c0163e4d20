#include "net/connector.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace hrmd::net {

int SystemConnector::start(const IpAddress& address, int port, int& fd) {
  fd = ::socket(address.isIpv6() ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                0);
  if (fd < 0) return errno;
  sockaddr_storage to{};
  const socklen_t length = address.toSocketAddress(port, to);
  int err = 0;
  do {
    err = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), length) == 0 ? 0 : errno;
  } while (err == EINTR);
  // EINPROGRESS: the usual way; the socket polls writable once it is done.
  if (err == 0 || err == EINPROGRESS) return 0;
  ::close(fd);
  fd = -1;
  return err;
}

int SystemConnector::result(int fd) {
  int err = 0;
  socklen_t length = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0) return errno;
  return err;
}

void SystemConnector::close(int fd) {
  ::close(fd);
}

}  // namespace hrmd::net
