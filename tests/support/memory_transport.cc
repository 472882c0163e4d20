#include "support/memory_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "host/end_of_call.h"

namespace hrmd::testing {

void MemoryTransport::input(std::string bytes, double delay) {
  double due = clock_.now() + delay;
  // Chunks keep their order: one scripted before can never be due later.
  if (!script_.empty()) due = std::max(due, script_.back().due);
  script_.push_back({due, std::move(bytes)});
}

void MemoryTransport::hangUp(double delay) {
  hangUpAt_ = clock_.now() + delay;
}

void MemoryTransport::failSends(SendResult result, int times) {
  failResult_ = result;
  failTimes_ = times;
}

std::string MemoryTransport::takeOutput() {
  std::string fresh = output_.substr(taken_);
  taken_ = output_.size();
  return fresh;
}

bool MemoryTransport::hungUp() const {
  return hangUpAt_ >= 0 && script_.empty() && clock_.now() >= hangUpAt_;
}

ReceiveResult MemoryTransport::receive(std::string& bytes, double deadline) {
  ++receives_;
  if (failReceives_ > 0) {
    --failReceives_;
    return ReceiveResult::kFailed;
  }
  // A deadline passed is a look at what has come already.
  const double until = std::max(deadline, clock_.now());
  if (!script_.empty()) {
    const Chunk& next = script_.front();
    if (next.due <= until) {
      // A real connection returns as soon as the bytes arrive.
      clock_.waitUntil(deadline, next.due);
      bytes += next.bytes;
      script_.pop_front();
      return ReceiveResult::kData;
    }
  } else if (hangUpAt_ >= 0 && hangUpAt_ <= until) {
    clock_.waitUntil(deadline, hangUpAt_);
    return ReceiveResult::kEnd;
  }
  if (until == std::numeric_limits<double>::infinity()) {
    ADD_FAILURE() << "a wait with no end and nothing to come";
    throw EndOfCall{CallEnd::kHungUp};
  }
  clock_.waitUntil(deadline, until);
  return ReceiveResult::kNothing;
}

SendResult MemoryTransport::send(std::string_view bytes) {
  ++sends_;
  if (hungUp()) return SendResult::kGone;
  if (failTimes_ > 0) {
    --failTimes_;
    return failResult_;
  }
  output_.append(bytes);
  return SendResult::kSent;
}

}  // namespace hrmd::testing
