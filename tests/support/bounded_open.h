// For tests of opens that must not wait: runs a step that opens a FIFO and
// tells whether it came back. A step that waits in its open is let go by
// opening the FIFO for writing, so the test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace hrmd::testing {

// Runs `step` on a thread of its own; true when it returned within
// `limitSeconds` (at once, for an open that does not wait). The limit is
// generous: it is reached only when the fault is back.
inline bool returnsWithoutWaiting(const std::string& fifo, const std::function<void()>& step,
                                  double limitSeconds = 20) {
  std::future<void> done = std::async(std::launch::async, step);
  if (done.wait_for(std::chrono::duration<double>(limitSeconds)) == std::future_status::ready) {
    done.get();
    return true;
  }
  // A reader waits in its open, so an open for writing succeeds at once and
  // lets it go; closing it again gives that reader an empty FIFO.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
  done.wait();
  return false;
}

}  // namespace hrmd::testing
