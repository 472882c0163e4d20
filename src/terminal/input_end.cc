#include "terminal/input_end.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hrmd {

namespace {

bool isDevNull(const struct stat& st) {
  struct stat null;
  return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// What poll says of `fd` now, without waiting: 0 when nothing.
short eventsNow(int fd) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 ? p.revents : 0;
}

// A pipe or a terminal: hung up, and nothing left to read in it.
bool hungUpAndEmpty(int fd) {
  const short events = eventsNow(fd);
  return (events & (POLLHUP | POLLERR)) != 0 && (events & POLLIN) == 0;
}

// A socket: a look at its next byte, which stays where it is, finds the
// other end's close (or a reset) and no byte before it.
bool socketClosed(int fd) {
  if (eventsNow(fd) == 0) return false;  // nothing has come yet: the caller may type
  char byte;
  ssize_t got;
  do {
    got = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return true;
  return got < 0 && (errno == ECONNRESET || errno == ENOTCONN || errno == EPIPE);
}

}  // namespace

bool inputAtItsEnd(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at >= 0 && at >= st.st_size;
  }
  if (isDevNull(st)) return true;
  if (S_ISSOCK(st.st_mode)) return socketClosed(fd);
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return hungUpAndEmpty(fd);
  return false;
}

}  // namespace hrmd
