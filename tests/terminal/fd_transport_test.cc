#include "terminal/fd_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/fake_clock.h"
#include "terminal/steady_clock.h"

namespace hrmd::testing {
namespace {

// Both ends of a connected socket pair; the door holds `door`.
struct SocketPair {
  SocketPair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door = fds[0];
    caller = fds[1];
  }
  ~SocketPair() {
    if (door >= 0) close(door);
    if (caller >= 0) close(caller);
  }
  void hangUp() {
    close(caller);
    caller = -1;
  }
  int door;
  int caller;
};

std::string readAll(int fd, size_t size) {
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < size) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

TEST(FdTransport, ReceivesWhatCameAndReportsTheEnd) {
  SteadyClock clock;
  SocketPair pair;
  FdTransport transport(pair.door, pair.door, clock);
  std::string bytes;
  EXPECT_EQ(transport.receive(bytes, 0), ReceiveResult::kNothing);
  ASSERT_EQ(write(pair.caller, "abc", 3), 3);
  EXPECT_EQ(transport.receive(bytes, 0), ReceiveResult::kData);
  EXPECT_EQ(bytes, "abc");
  ASSERT_EQ(write(pair.caller, "d", 1), 1);
  pair.hangUp();
  // Bytes sent before the hang-up still arrive, then the end.
  EXPECT_EQ(transport.receive(bytes, 0), ReceiveResult::kData);
  EXPECT_EQ(bytes, "abcd");
  EXPECT_EQ(transport.receive(bytes, 0), ReceiveResult::kEnd);
}

TEST(FdTransport, SendsEverythingAndFindsTheCallerGone) {
  SteadyClock clock;
  SocketPair pair;
  FdTransport transport(pair.door, pair.door, clock);
  const std::string screen(2000, 'x');
  EXPECT_EQ(transport.send(screen), SendResult::kSent);
  EXPECT_EQ(readAll(pair.caller, screen.size()), screen);
  pair.hangUp();
  EXPECT_EQ(transport.send("after"), SendResult::kGone);
}

TEST(FdTransport, WritesThroughASmallPipeInPiecesAndNoticesAClosedReader) {
  signal(SIGPIPE, SIG_IGN);  // as the door does: EPIPE instead of a signal
  SteadyClock clock;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  std::string text;
  for (int i = 0; i < 64 * 1024; ++i) text += static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] { received = readAll(fds[0], text.size()); });
  FdTransport transport(fds[0], fds[1], clock);
  EXPECT_EQ(transport.send(text), SendResult::kSent);
  reader.join();
  EXPECT_EQ(received, text);
  close(fds[0]);
  EXPECT_EQ(transport.send("gone"), SendResult::kGone);
  close(fds[1]);
}

TEST(FdTransport, ACallerWhoTakesNoBytesStallsTheSend) {
  FakeClock clock;  // never moves: the send bound is spent at once
  SocketPair pair;
  // Fill the connection until it takes no more.
  const std::string block(4096, 'x');
  while (::send(pair.door, block.data(), block.size(), MSG_DONTWAIT) > 0) {
  }
  FdTransport transport(pair.door, pair.door, clock, {}, 0);
  EXPECT_EQ(transport.send("more"), SendResult::kStalled);
  // A caller asking to stop ends a stalled send too.
  FdTransport stopping(
      pair.door, pair.door, clock, [] { return true; }, 0);
  EXPECT_EQ(stopping.send("more"), SendResult::kFailed);
}

// A clock on which every look takes a second, so the send bound is spent
// after a few looks unless progress starts it again.
class TickingClock : public Clock {
 public:
  double now() override { return ticks_ += 1.0; }

 private:
  std::atomic<double> ticks_{0};
};

TEST(FdTransport, ASlowCallerWhoKeepsTakingBytesNeverStallsTheSend) {
  TickingClock clock;
  SocketPair pair;
  // Small buffers, so the frame needs many waits for room.
  const int small = 4096;
  setsockopt(pair.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(pair.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string frame;
  for (int i = 0; i < 256 * 1024; ++i) frame += static_cast<char>('a' + i % 26);
  std::string received;
  std::thread caller([&] {
    char buffer[512];
    while (received.size() < frame.size()) {
      const ssize_t n = read(pair.caller, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  // Far more looks than the bound allows pass during the send; none passes
  // without progress for long. The bound is some twenty looks: a caller's
  // thread that a loaded machine holds back for a while still counts as one
  // taking bytes.
  FdTransport transport(pair.door, pair.door, clock, {}, 20);
  EXPECT_EQ(transport.send(frame), SendResult::kSent);
  shutdown(pair.door, SHUT_WR);  // the caller's read ends even after a stall
  caller.join();
  EXPECT_EQ(received, frame);
  EXPECT_GT(clock.now(), 100);
}

TEST(FdTransport, ATcpConnectionSendsWithoutDelayDuringTheCallOnly) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  ASSERT_EQ(listen(listener, 1), 0);
  const int caller = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int door = accept(listener, nullptr, nullptr);
  ASSERT_GE(door, 0);
  auto noDelay = [&] {
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(door, IPPROTO_TCP, TCP_NODELAY, &value, &size);
    return value;
  };
  EXPECT_EQ(noDelay(), 0);
  {
    SteadyClock clock;
    FdTransport transport(door, door, clock);
    EXPECT_EQ(noDelay(), 1);
  }
  EXPECT_EQ(noDelay(), 0);  // the BBS gets its socket back as it was
  close(door);
  close(caller);
  close(listener);
}

TEST(FdTransport, AClosedDescriptorIsTheEndOfTheCall) {
  SteadyClock clock;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  FdTransport transport(fds[0], fds[1], clock);
  std::string bytes;
  EXPECT_EQ(transport.receive(bytes, 0), ReceiveResult::kEnd);
  EXPECT_EQ(transport.send("x"), SendResult::kGone);
}

}  // namespace
}  // namespace hrmd::testing
