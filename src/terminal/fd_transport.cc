#include "terminal/fd_transport.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "terminal/signals.h"

namespace hrmd {

namespace {

constexpr size_t kReadSize = 4096;
// Without a descriptor of its own that never blocks, a write after ppoll
// said "writable" stays small enough to fit in the room a pipe or a
// pseudo-terminal then has.
constexpr size_t kBlockingWriteSize = 512;

// One ppoll until `seconds` from now (infinity: no limit); its result.
int waitFor(pollfd& p, double seconds) {
  if (!(seconds < 1e9)) return ppoll(&p, 1, nullptr, signalMaskForWaits());
  timespec limit{0, 0};
  if (seconds > 0) {
    limit.tv_sec = static_cast<time_t>(std::floor(seconds));
    limit.tv_nsec = static_cast<long>(std::ceil((seconds - std::floor(seconds)) * 1e9));
    if (limit.tv_nsec >= 1000000000L) {
      limit.tv_sec += 1;
      limit.tv_nsec -= 1000000000L;
    }
  }
  return ppoll(&p, 1, &limit, signalMaskForWaits());
}

bool isSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A second descriptor on the terminal or pipe `fd` is, opened non-blocking,
// so a whole frame can be tried in one write without changing the flags of
// the descriptor the BBS shares. Regular files and the rest never block
// for long and need none.
int openNonBlocking(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  if (!isatty(fd) && !S_ISFIFO(st.st_mode)) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
      stallSeconds_(stallSeconds) {
  if (outIsSocket_) {
    // A screen is one write, so Nagle's algorithm has nothing left to
    // gather; it would only hold back the tail of a screen longer than one
    // segment, and each echoed key, until the caller's delayed
    // acknowledgement comes.
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    if (getsockopt(outFd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size) == 0) {
      savedNoDelay_ = noDelay;
      const int on = 1;
      setsockopt(outFd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
  } else {
    nonBlockingOut_ = openNonBlocking(outFd_);
  }
}

FdTransport::~FdTransport() {
  if (savedNoDelay_ == 0) {
    setsockopt(outFd_, IPPROTO_TCP, TCP_NODELAY, &savedNoDelay_, sizeof savedNoDelay_);
  }
  if (nonBlockingOut_ >= 0) close(nonBlockingOut_);
}

ReceiveResult FdTransport::receive(std::string& bytes, double until) {
  pollfd p{inFd_, POLLIN, 0};
  const int ready = waitFor(p, until - clock_.now());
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
    const int ready = waitFor(p, std::max(left, 0.0));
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

ssize_t FdTransport::writeSome(const char* data, size_t size) {
  if (outIsSocket_) return ::send(outFd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (nonBlockingOut_ >= 0) return ::write(nonBlockingOut_, data, size);
  return ::write(outFd_, data, size);
}

SendResult FdTransport::send(std::string_view bytes) {
  size_t done = 0;
  // The bound is on time without progress: a slow caller who keeps taking
  // bytes never stalls.
  double lastProgress = clock_.now();
  // A descriptor that never blocks takes the whole frame at once when there
  // is room; the others wait for room before every small piece.
  const bool mayBlock = !outIsSocket_ && nonBlockingOut_ < 0;
  bool waitFirst = mayBlock;
  while (done < bytes.size()) {
    if (waitFirst) {
      bool gone = false;
      if (!waitWritable(stallSeconds_ - (clock_.now() - lastProgress), gone)) {
        if (gone) return SendResult::kGone;
        return interrupted_ && interrupted_() ? SendResult::kFailed : SendResult::kStalled;
      }
    }
    waitFirst = true;
    const size_t left = bytes.size() - done;
    const ssize_t n =
        writeSome(bytes.data() + done, mayBlock ? std::min(kBlockingWriteSize, left) : left);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = clock_.now();
      // What did not fit waits for room; a blocking descriptor waits anyway.
      continue;
    }
    if (n == 0) continue;
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) continue;  // waitWritable, then again
    if (err == EINTR) {
      if (interrupted_ && interrupted_()) return SendResult::kFailed;
      continue;
    }
    return isHangUpError(err) ? SendResult::kGone : SendResult::kFailed;
  }
  return SendResult::kSent;
}

SendResult FdTransport::sendSome(std::string_view bytes, size_t& sent) {
  sent = 0;
  if (bytes.empty()) return SendResult::kSent;
  const bool mayBlock = !outIsSocket_ && nonBlockingOut_ < 0;
  if (mayBlock) {
    pollfd p{outFd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) return SendResult::kSent;
    if (p.revents & POLLNVAL) return SendResult::kGone;
  }
  const ssize_t n =
      writeSome(bytes.data(), mayBlock ? std::min(kBlockingWriteSize, bytes.size()) : bytes.size());
  if (n >= 0) {
    sent = static_cast<size_t>(n);
    return SendResult::kSent;
  }
  const int err = errno;
  if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return SendResult::kSent;
  return isHangUpError(err) ? SendResult::kGone : SendResult::kFailed;
}

}  // namespace hrmd
