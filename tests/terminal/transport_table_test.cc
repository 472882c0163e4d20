// What --telnet does to byte 255 on each kind of socket a BBS hands the
// door, as a table: the door's bytes for the text "A\xffB" and the keys it
// takes from "\xff\xff" and "\xffa" arriving, with --telnet and without,
// over the real host and a real socket. A socket the BBS has decoded
// already (Synchronet's, ENiGMA's) carries plain bytes, and the BBS doubles
// each 255 on its way to the caller's telnet client; a raw telnet socket
// (Magicka's with stdio = false, WWIV's in socket mode) reaches the client
// as it is. The caller sees what the client makes of it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_clock.h"
#include "terminal/fd_transport.h"
#include "terminal/stream_host.h"

namespace hrmd::testing {
namespace {

using Keys = std::vector<std::string>;

// Every byte 255 doubled, as a telnet layer sends a data byte 255.
std::string doubled(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    out += c;
    if (c == '\xff') out += c;
  }
  return out;
}

// What the caller's telnet client shows of the bytes it receives: IAC IAC is
// a 255, and IAC with the byte after it is a command, not shown.
std::string clientShows(std::string_view wire) {
  std::string shown;
  for (size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != '\xff') {
      shown += wire[i];
    } else if (++i < wire.size() && wire[i] == '\xff') {
      shown += '\xff';
    }
  }
  return shown;
}

// The real host over one end of a socket pair; the test holds the other
// end, where the BBS or the caller's client would be.
struct SocketDoor {
  explicit SocketDoor(bool telnet) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    door = fds[0];
    far = fds[1];
    transport = std::make_unique<FdTransport>(door, door, clock);
    StreamHostOptions options;
    options.values = {"Ann Caller", "Test BBS", "Sam", "Sysop", 45, true};
    options.telnet = telnet;
    host = std::make_unique<StreamHost>(session, *transport, clock, options);
    host->startSession();
    session.colourOn = 0;
  }
  ~SocketDoor() {
    host.reset();
    transport.reset();
    close(door);
    close(far);
  }
  // The door's bytes for `text`, as they leave its socket.
  std::string send(const std::string& text) {
    session.outputText = text;
    host->write();
    host->flush();
    std::string bytes(256, '\0');
    const ssize_t n = recv(far, bytes.data(), bytes.size(), MSG_DONTWAIT);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }
  // The keys the door takes from `bytes` arriving on its socket.
  Keys keysFrom(const std::string& bytes) {
    EXPECT_EQ(write(far, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    Keys keys;
    for (host->pollKey(); !session.keyText.empty(); host->pollKey()) {
      keys.push_back(session.keyText);
    }
    return keys;
  }

  FakeClock clock;
  DoorSession session;
  int door = -1;
  int far = -1;
  std::unique_ptr<FdTransport> transport;
  std::unique_ptr<StreamHost> host;
};

// The text the door sends, a node-list field with a byte 255 in it, and the
// same with that byte doubled ("\xffB" would be one escape, hence the parts).
const std::string kText =
    "A\xff"
    "B";
const std::string kTextDoubled =
    "A\xff\xff"
    "B";

TEST(TransportTable, ByteTwoFiftyFiveOnEachKindOfSocketWithAndWithoutTelnet) {
  const struct {
    const char* link;
    bool decoded;  // the BBS decodes telnet and doubles 255 towards the caller
    bool telnet;
    bool right;         // the setting the examples use on this link
    std::string sent;   // the door's bytes for kText
    std::string shown;  // what the caller's client shows of them
    Keys fromTwo;       // the keys from "\xff\xff" arriving
    Keys fromOne;       // the keys from "\xff" "a" arriving
  } cases[] = {
      {"decoded socket (Synchronet, ENiGMA), no --telnet",
       true,
       false,
       true,
       kText,
       kText,
       {"\xff", "\xff"},
       {"\xff", "a"}},
      // The 255 reaches the caller twice, and a typed 255 swallows the key
      // after it.
      {"decoded socket with --telnet", true, true, false, kTextDoubled, kTextDoubled, {"\xff"}, {}},
      {"raw telnet socket (Magicka stdio = false, WWIV), --telnet",
       false,
       true,
       true,
       kTextDoubled,
       kText,
       {"\xff"},
       {}},
      // The client takes "\xff" "B" for a command, and the caller sees "A"
      // alone; a 255 typed once comes as two.
      {"raw telnet socket without --telnet",
       false,
       false,
       false,
       kText,
       "A",
       {"\xff", "\xff"},
       {"\xff", "a"}},
  };
  for (const auto& c : cases) {
    SocketDoor door(c.telnet);
    const std::string sent = door.send(kText);
    EXPECT_EQ(sent, c.sent) << c.link;
    EXPECT_EQ(clientShows(c.decoded ? doubled(sent) : sent), c.shown) << c.link;
    EXPECT_EQ(door.keysFrom("\xff\xff"), c.fromTwo) << c.link;
    EXPECT_EQ(door.keysFrom("\xff"
                            "a"),
              c.fromOne)
        << c.link;
    if (c.right) {
      // The caller sees the field as the node list has it, and a 255 typed
      // twice (which a decoding BBS hands on as "\xff\xff") or once (which
      // the client sends on a raw socket as "\xff\xff") comes as typed.
      EXPECT_EQ(c.shown, kText) << c.link;
      EXPECT_EQ(c.fromTwo, c.decoded ? (Keys{"\xff", "\xff"}) : (Keys{"\xff"})) << c.link;
    }
  }
}

}  // namespace
}  // namespace hrmd::testing
