// The look at the caller's input before the call: at its end for
// /dev/null, a file read through, a pipe or socket whose other end has
// gone with nothing in it; not for one that may still bring a key, nor for
// one with bytes left, which the look leaves where they are.
#include "terminal/input_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

TEST(InputEnd, DevNullAndAFileReadThroughAreAtTheirEnd) {
  const int null = open("/dev/null", O_RDONLY);
  EXPECT_TRUE(inputAtItsEnd(null));
  close(null);

  ScratchDirectory dir{Cwd::kKeep};
  dir.write("empty", "");
  dir.write("keys", "ab");
  const int empty = open(dir.file("empty").c_str(), O_RDONLY);
  EXPECT_TRUE(inputAtItsEnd(empty));
  close(empty);
  const int keys = open(dir.file("keys").c_str(), O_RDONLY);
  EXPECT_FALSE(inputAtItsEnd(keys));
  char two[2];
  ASSERT_EQ(read(keys, two, 2), 2) << "the look left the keys where they were";
  EXPECT_TRUE(inputAtItsEnd(keys));
  close(keys);
}

// One end of a pipe or of a socket pair looked at, after `bytes` were
// written at the other end and that end closed when `closeOther`.
struct Case {
  const char* name;
  bool socket;
  std::string bytes;
  bool closeOther;
  bool atEnd;
};

TEST(InputEnd, APipeOrSocketIsAtItsEndOnlyWhenItsOtherEndHasGoneWithNothingLeft) {
  const Case cases[] = {
      {"PipeWriterGone", false, "", true, true},
      {"PipeWriterThere", false, "", false, false},
      {"PipeKeysLeftWriterGone", false, "x", true, false},
      {"SocketPeerGone", true, "", true, true},
      {"SocketPeerThere", true, "", false, false},
      {"SocketKeysLeftPeerGone", true, "J", true, false},
      {"SocketKeysWaiting", true, "J", false, false},
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(c.socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : pipe(ends), 0) << c.name;
    const int mine = ends[0];
    const int other = ends[1];
    if (!c.bytes.empty()) {
      ASSERT_EQ(write(other, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    }
    if (c.closeOther) close(other);
    EXPECT_EQ(inputAtItsEnd(mine), c.atEnd) << c.name;
    if (!c.bytes.empty()) {
      char first = 0;
      EXPECT_EQ(read(mine, &first, 1), 1) << c.name << ": the look took the key";
      EXPECT_EQ(first, c.bytes[0]) << c.name;
    }
    close(mine);
    if (!c.closeOther) close(other);
  }
}

TEST(InputEnd, ADescriptorThatIsNotOpenIsLeftToTheCallsOwnChecks) {
  EXPECT_FALSE(inputAtItsEnd(987));
}

}  // namespace
}  // namespace hrmd::testing
