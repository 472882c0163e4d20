// Standard input, output and error made safe before the door opens
// anything: each one closed is opened on /dev/null, the open ones are left
// as they are. Each case runs in a child process, whose descriptors the
// test may close.
#include "launch/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace hrmd::testing {
namespace {

bool isDevNull(int fd) {
  struct stat st, null;
  return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// Runs `body` in a child process; its exit status (0: all held).
template <typename Body>
int inChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(StandardDescriptors, EachClosedOneIsOpenedOnDevNullAndTheOthersAreLeftAlone) {
  for (int closedSet = 0; closedSet < 8; ++closedSet) {
    const int status = inChild([closedSet] {
      // A pipe of the test's own on each open one, so the test tells them
      // apart from /dev/null.
      int marks[2];
      if (pipe(marks) != 0) return 10;
      for (int fd = 0; fd <= 2; ++fd) {
        if ((closedSet & (1 << fd)) != 0) {
          close(fd);
        } else if (dup2(marks[1], fd) != fd) {
          return 11;
        }
      }
      if (marks[0] > 2) close(marks[0]);
      if (marks[1] > 2) close(marks[1]);
      std::string why;
      if (!openClosedStandardDescriptors(why)) return 12;
      for (int fd = 0; fd <= 2; ++fd) {
        const bool wasClosed = (closedSet & (1 << fd)) != 0;
        if (isDevNull(fd) != wasClosed) return 20 + fd;
      }
      // The next file opened takes a number above them.
      const int next = open("/dev/null", O_RDONLY);
      return next > 2 ? 0 : 30;
    });
    EXPECT_EQ(status, 0) << "closed set " << closedSet;
  }
}

TEST(StandardDescriptors, WithNoDevNullTheOneClosedIsNamed) {
  // A root without /dev/null (a chroot) is the system's; a descriptor
  // limit of 0 fails the open the same way, in a child of the test.
  const int status = inChild([] {
    close(0);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NOFILE, &none) != 0) return 10;
    std::string why;
    if (openClosedStandardDescriptors(why)) return 11;
    return why == "standard input is closed and /dev/null cannot be opened (Too many open files)"
               ? 0
               : 12;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace hrmd::testing
