// The real door over a socket, as a BBS in socket mode runs it (-H, and
// --telnet for a raw telnet connection), and with --utf8: what the caller's
// client receives, byte for byte where it matters.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/socket_door.h"

namespace hrmd::testing {
namespace {

using namespace std::string_literals;

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Two boards whose cities hold a code page 437 letter (0x81, u with
// diaeresis) and a byte 255; sorted by city, "Y\xffville" comes first.
const std::string kNodeList =
    "1,1,1-555-0101,9600,Z\x81rich,Alpine Board,Hans Muller\r\n"
    "1,2,1-555-0102,9600,Y\xffville,Odd Board,Ann Other\r\n";

// The door started by a "BBS" that hands it one end of a socket pair;
// standard input and output are /dev/null, as for a BBS in socket mode.
class SocketDoor {
 public:
  enum Route { kOption, kDoor32 };  // -H, or line 2 of DOOR32.SYS
  SocketDoor(const std::string& dir, std::vector<std::string> extraArgs, Route route = kOption) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    caller_ = pair[0];
    const int doorEnd = pair[1];
    std::vector<std::string> args = {HRMD_DOOR_BINARY, "--caller", "Sock Caller", "--bbs-name",
                                     "Socket BBS"};
    if (route == kOption) {
      args.insert(args.end(), {"-H", std::to_string(doorEnd)});
    } else {
      const std::string dropFile = dir + "/DOOR32.SYS";
      std::ofstream(dropFile, std::ios::binary)
          << "2\r\n"
          << doorEnd
          << "\r\n38400\r\nTest BBS 1.0\r\n1\r\nDOOR32 CALLER\r\ndc\r\n20\r\n33\r\n1\r\n1\r\n";
      args.insert(args.end(), {"-D", dropFile});
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = startDoorOnSocket(dir, std::move(args), doorEnd);
  }
  ~SocketDoor() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (caller_ >= 0) close(caller_);
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(::send(caller_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Reads until `needle` shows after the mark, at most `seconds`.
  bool waitFor(const std::string& needle, double seconds = 10) {
    const double deadline = secondsNow() + seconds;
    while (received_.find(needle, mark_) == std::string::npos) {
      const double left = deadline - secondsNow();
      if (left <= 0 || caller_ < 0) return false;
      pollfd p{caller_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(caller_, buffer, sizeof buffer);
      if (n <= 0) return false;
      received_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void mark() { mark_ = received_.size(); }
  void signal(int sig) { kill(pid_, sig); }
  std::string sinceMark() const { return received_.substr(mark_); }
  void hangUp() {
    close(caller_);
    caller_ = -1;
  }
  std::optional<int> waitExit(double seconds = 10) {
    const double start = secondsNow();
    while (!status_ && secondsNow() - start < seconds) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        exitWait_ = secondsNow() - start;
      } else {
        poll(nullptr, 0, 5);
      }
    }
    return status_;
  }
  double exitWait() const { return exitWait_; }

 private:
  int caller_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string received_;
  size_t mark_ = 0;
  double exitWait_ = 0;
};

class DoorOverSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ + "/boards.csv", std::ios::binary) << kNodeList;
    const std::string command =
        "cd '" + dir_ + "' && '" + HRMD_QUILLBRN_BINARY + "' -q --csv boards.csv >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // From the main menu: E for the CITY menu, 1 to list every record; the
  // first record's city then shows.
  void listByCity(SocketDoor& door, const std::string& enterKey = "1") {
    ASSERT_TRUE(door.waitFor("Press Choice")) << door.sinceMark();
    door.mark();
    door.send("E");
    ASSERT_TRUE(door.waitFor("Press Choice (1 to 4)")) << door.sinceMark();
    ASSERT_NE(door.sinceMark().find("Harrowmeldine - By City"), std::string::npos)
        << door.sinceMark();
    door.mark();
    door.send(enterKey);
    ASSERT_TRUE(door.waitFor("ville")) << door.sinceMark();
  }

  ScratchDirectory scratch_{Cwd::kKeep};
  const std::string dir_ = scratch_.path().string();
};

TEST_F(DoorOverSocket, CallerTalksOverTheSocketAndHangingUpEndsTheDoor) {
  SocketDoor door(dir_, {});
  listByCity(door);
  // Without --telnet byte 255 is sent as it is, once.
  EXPECT_NE(door.sinceMark().find("Y\xffville"), std::string::npos);
  door.hangUp();
  EXPECT_EQ(door.waitExit(), 3);
  EXPECT_LT(door.exitWait(), 1.0);
}

TEST_F(DoorOverSocket, TelnetNegotiationIsStrippedAndByte255Doubled) {
  SocketDoor door(dir_, {"--telnet"});
  // What a telnet client such as PuTTY sends when it connects: WILL NAWS,
  // TSPEED, TTYPE, NEW-ENVIRON; DO ECHO; WILL SGA; DO SGA; then its window
  // size and terminal type.
  door.send(
      "\xff\xfb\x1f\xff\xfb\x20\xff\xfb\x18\xff\xfb\x27\xff\xfd\x01\xff\xfb\x03\xff\xfd\x03"
      "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"
      "\xff\xfa\x18\x00"
      "ANSI\xff\xf0"s);
  ASSERT_TRUE(door.waitFor("Press Choice")) << door.sinceMark();
  door.mark();
  // The key arrives wrapped in more negotiation; only E reaches the door.
  door.send(
      "\xff\xfd\x01"
      "E\xff\xf1"s);
  ASSERT_TRUE(door.waitFor("Press Choice (1 to 4)")) << door.sinceMark();
  // The CITY menu: the letters of "ANSI" above were no keys either.
  EXPECT_NE(door.sinceMark().find("Harrowmeldine - By City"), std::string::npos)
      << door.sinceMark();
  door.mark();
  door.send("1");
  ASSERT_TRUE(door.waitFor("ville")) << door.sinceMark();
  EXPECT_NE(door.sinceMark().find("Y\xff\xffville"), std::string::npos);
  door.hangUp();
  EXPECT_EQ(door.waitExit(), 3);
}

TEST_F(DoorOverSocket, Utf8SendsCodePage437LettersAsUtf8) {
  for (const bool utf8 : {true, false}) {
    SocketDoor door(dir_, utf8 ? std::vector<std::string>{"--utf8"} : std::vector<std::string>{});
    listByCity(door);
    door.mark();
    door.send("N");  // the next record: Zürich
    ASSERT_TRUE(door.waitFor("rich")) << door.sinceMark();
    const std::string shown = door.sinceMark();
    if (utf8) {
      EXPECT_NE(shown.find("Z\xc3\xbcrich"), std::string::npos) << shown;
    } else {
      EXPECT_NE(shown.find("Z\x81rich"), std::string::npos) << shown;
    }
    door.hangUp();
    EXPECT_EQ(door.waitExit(), 3);
  }
}

TEST_F(DoorOverSocket, SigtermEndsTheDoorWithStatus3) {
  SocketDoor door(dir_, {});
  ASSERT_TRUE(door.waitFor("Press Choice")) << door.sinceMark();
  door.signal(SIGTERM);  // the BBS wants its node back
  EXPECT_EQ(door.waitExit(), 3);
  EXPECT_LT(door.exitWait(), 1.0);
}

TEST_F(DoorOverSocket, TheSocketOnLine2OfDoor32IsUsedWhenStandardInputIsNoTerminal) {
  SocketDoor door(dir_, {}, SocketDoor::kDoor32);
  ASSERT_TRUE(door.waitFor("Press Choice")) << door.sinceMark();
  // The caller's name and minutes come from the drop file.
  EXPECT_TRUE(door.waitFor("(DOOR32 CALLER, you have 33 minutes remaining)"));
  door.hangUp();
  EXPECT_EQ(door.waitExit(), 3);
}

}  // namespace
}  // namespace hrmd::testing
