// A queue of bytes of one size, fixed when it is made: what the gateway
// holds in each direction between a read and a write. It never grows, so
// a fast side costs the door no memory: the loop reads only into room.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace hrmd {

class FixedBuffer {
 public:
  explicit FixedBuffer(size_t capacity)
      : bytes_(std::make_unique<char[]>(capacity)), capacity_(capacity) {}

  size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }
  size_t room() const { return capacity_ - size(); }
  // The bytes held, oldest first.
  std::string_view view() const { return {bytes_.get() + begin_, size()}; }

  // Appends what fits of `bytes`; returns how many did not (dropped).
  size_t append(std::string_view bytes) {
    if (capacity_ - end_ < bytes.size() && begin_ > 0) compact();
    const size_t taken = std::min(bytes.size(), capacity_ - end_);
    std::memcpy(bytes_.get() + end_, bytes.data(), taken);
    end_ += taken;
    return bytes.size() - taken;
  }
  // Drops the oldest `count` bytes (those sent).
  void consume(size_t count) {
    begin_ += std::min(count, size());
    if (begin_ == end_) begin_ = end_ = 0;
  }
  void clear() { begin_ = end_ = 0; }

 private:
  void compact() {
    std::memmove(bytes_.get(), bytes_.get() + begin_, size());
    end_ -= begin_;
    begin_ = 0;
  }

  std::unique_ptr<char[]> bytes_;
  size_t capacity_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace hrmd
