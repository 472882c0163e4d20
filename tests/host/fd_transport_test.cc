#include "host/fd_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "host/clock.h"
#include "support/fake_clock.h"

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
