#include "host/fd_transport.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace hrmd {

namespace {

constexpr size_t kReadSize = 4096;
// Small enough that a write after poll() said "writable" fits in the room
// a pipe, a pseudo-terminal or a socket then has.
constexpr size_t kWriteSize = 512;
constexpr double kWaitSlice = 0.1;

int toMilliseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<int>(std::ceil(std::min(seconds, 86400.0) * 1000));
}

bool isSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

bool isHangUpError(int err) {
  switch (err) {
    case EPIPE:
    case EIO:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ESHUTDOWN:
    case ETIMEDOUT:
    case ENETRESET:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENXIO:
    case EBADF:
      return true;
    default:
      return false;
  }
}

FdTransport::FdTransport(int inFd, int outFd, Clock& clock, std::function<bool()> interrupted,
                         double stallSeconds)
    : inFd_(inFd),
      outFd_(outFd),
      outIsSocket_(isSocket(outFd)),
      clock_(clock),
      interrupted_(std::move(interrupted)),
      stallSeconds_(stallSeconds) {}

ReceiveResult FdTransport::receive(std::string& bytes, double seconds) {
  pollfd p{inFd_, POLLIN, 0};
  const int ready = poll(&p, 1, toMilliseconds(seconds));
  if (ready < 0) return errno == EINTR ? ReceiveResult::kNothing : ReceiveResult::kFailed;
  if (ready == 0) return ReceiveResult::kNothing;
  if (p.revents & POLLNVAL) return ReceiveResult::kEnd;
  // POLLHUP or POLLERR with bytes still unread: read them first; the read
  // after them reports the end.
  char buffer[kReadSize];
  const ssize_t n = read(inFd_, buffer, sizeof buffer);
  if (n > 0) {
    bytes.append(buffer, static_cast<size_t>(n));
    return ReceiveResult::kData;
  }
  if (n == 0) return ReceiveResult::kEnd;
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return ReceiveResult::kNothing;
  return isHangUpError(errno) ? ReceiveResult::kEnd : ReceiveResult::kFailed;
}

bool FdTransport::waitWritable(double seconds, bool& gone) {
  const double start = clock_.now();
  for (;;) {
    // At least one look, even when no time is left.
    const double left = seconds - (clock_.now() - start);
    pollfd p{outFd_, POLLOUT, 0};
    const int ready = poll(&p, 1, toMilliseconds(std::min(left, kWaitSlice)));
    if (ready > 0) {
      if (p.revents & POLLNVAL) {
        gone = true;
        return false;
      }
      // POLLOUT, or POLLERR/POLLHUP: the write that follows tells which.
      return true;
    }
    if (ready < 0 && errno != EINTR) return true;  // let the write report it
    if (interrupted_ && interrupted_()) return false;
    if (left <= 0) return false;
  }
}

SendResult FdTransport::send(std::string_view bytes) {
  size_t done = 0;
  // The bound is on time without progress: a slow caller who keeps taking
  // bytes never stalls.
  double lastProgress = clock_.now();
  while (done < bytes.size()) {
    bool gone = false;
    if (!waitWritable(stallSeconds_ - (clock_.now() - lastProgress), gone)) {
      if (gone) return SendResult::kGone;
      return interrupted_ && interrupted_() ? SendResult::kFailed : SendResult::kStalled;
    }
    const size_t piece = std::min(kWriteSize, bytes.size() - done);
    const ssize_t n = outIsSocket_
                          ? ::send(outFd_, bytes.data() + done, piece, MSG_NOSIGNAL | MSG_DONTWAIT)
                          : ::write(outFd_, bytes.data() + done, piece);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = clock_.now();
      continue;
    }
    if (n == 0) continue;
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) continue;  // waitWritable again
    if (err == EINTR) {
      if (interrupted_ && interrupted_()) return SendResult::kFailed;
      continue;
    }
    return isHangUpError(err) ? SendResult::kGone : SendResult::kFailed;
  }
  return SendResult::kSent;
}

}  // namespace hrmd
