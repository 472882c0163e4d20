// A caller's connection in memory, for tests of the real host over a fake
// clock: input comes from a script of chunks (each due at a time on the
// clock), output is captured, a wait with nothing due jumps the clock to
// its deadline (noted by the fake clock), and the caller can hang up or stop
// taking bytes.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "support/fake_clock.h"
#include "terminal/transport.h"

namespace hrmd::testing {

class MemoryTransport : public Transport {
 public:
  explicit MemoryTransport(FakeClock& clock) : clock_(clock) {}

  // Input the caller sends `delay` seconds after now (on the fake clock, at
  // the moment of the call). Chunks are delivered in order, one per receive.
  void input(std::string bytes, double delay = 0);
  // The caller hangs up `delay` seconds from now, once the input scripted
  // before is taken: receive reports kEnd and every send kGone.
  void hangUp(double delay = 0);
  // The next `times` sends report `result` (kStalled, kFailed or kGone)
  // and send nothing.
  void failSends(SendResult result, int times = 1);
  // The next `times` receives report kFailed (an error that may pass).
  void failReceives(int times = 1) { failReceives_ = times; }

  // Everything sent so far.
  const std::string& output() const { return output_; }
  // Everything sent since the last takeOutput, then forgets it.
  std::string takeOutput();
  void clearOutput() { output_.clear(); }
  // How many sends were made, failed ones included.
  int sends() const { return sends_; }
  // How many receives (waits and looks at the input) were made.
  int receives() const { return receives_; }
  // Chunks scripted and not taken yet.
  size_t pendingInput() const { return script_.size(); }
  bool hungUp() const;

  ReceiveResult receive(std::string& bytes, double until) override;
  SendResult send(std::string_view bytes) override;

 private:
  struct Chunk {
    double due;
    std::string bytes;
  };
  FakeClock& clock_;
  std::deque<Chunk> script_;
  double hangUpAt_ = -1;  // < 0: never
  std::string output_;
  size_t taken_ = 0;
  SendResult failResult_ = SendResult::kSent;
  int failTimes_ = 0;
  int failReceives_ = 0;
  int sends_ = 0;
  int receives_ = 0;
};

}  // namespace hrmd::testing
