// The input decoder over arbitrary bytes from a caller, with and without
// telnet and --utf8: every key comes out whole and nothing is lost to a
// crash or a sequence that never ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "terminal/input_decoder.h"

namespace {

class StepClock : public hrmd::Clock {
 public:
  double now() override { return now_; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  StepClock clock;
  hrmd::InputDecoder decoder(clock, data[0] & 1, data[0] & 2);
  const size_t chunk = 1 + data[1] % 16;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string key;
  size_t keys = 0;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    decoder.feed(bytes.substr(at, chunk));
    while (decoder.takeKey(key)) {
      if (key.empty()) std::abort();
      ++keys;
    }
    clock.advance(0.01 * (data[1] >> 4));
  }
  // Once the caller stops typing, a begun sequence is delivered in time.
  clock.advance(1.0);
  while (decoder.takeKey(key)) {
    if (key.empty()) std::abort();
    ++keys;
  }
  if (decoder.sequencePending()) std::abort();
  if (keys > bytes.size()) std::abort();
  return 0;
}
