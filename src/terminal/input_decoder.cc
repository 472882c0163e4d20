#include "terminal/input_decoder.h"

#include "text/cp437.h"

namespace hrmd {

namespace {

constexpr unsigned char kEsc = 0x1b;

// Telnet command bytes (RFC 854).
constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
// A subnegotiation that runs longer than this without its IAC SE is a
// broken client; the door stops swallowing the caller's keys.
constexpr size_t kLongestSubnegotiation = 1024;

}  // namespace

void InputDecoder::feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (telnet_) {
      telnetByte(byte);
    } else {
      dataByte(byte);
    }
  }
}

void InputDecoder::telnetByte(unsigned char c) {
  switch (telnetState_) {
    case Telnet::kData:
      if (c == kIac) {
        telnetState_ = Telnet::kCommand;
      } else {
        dataByte(c);
      }
      return;
    case Telnet::kCommand:
      if (c == kIac) {
        // IAC IAC is a data byte 255.
        telnetState_ = Telnet::kData;
        dataByte(c);
      } else if (c >= kWill && c <= kDont) {
        telnetState_ = Telnet::kOption;
      } else if (c == kSb) {
        telnetState_ = Telnet::kSub;
        subLength_ = 0;
      } else {
        // NOP, GA, AYT, BRK and the rest: two bytes, nothing for the door.
        telnetState_ = Telnet::kData;
      }
      return;
    case Telnet::kOption:
      telnetState_ = Telnet::kData;
      return;
    case Telnet::kSub:
      if (c == kIac) {
        telnetState_ = Telnet::kSubCommand;
      } else if (++subLength_ > kLongestSubnegotiation) {
        telnetState_ = Telnet::kData;
      }
      return;
    case Telnet::kSubCommand:
      telnetState_ = c == kSe ? Telnet::kData : Telnet::kSub;
      return;
  }
}

void InputDecoder::dataByte(unsigned char c) {
  if (sequence_.size > 0 && sequenceByte(c)) return;
  if (utf8Length_ > 0 && utf8Byte(c)) return;
  if (afterCr_) {
    afterCr_ = false;
    if (c == '\n' || c == 0) return;
  }
  if (c == '\r') {
    pushByte('\r');
    afterCr_ = true;
  } else if (c == '\n') {
    pushByte('\r');
  } else if (c == kEsc) {
    appendToSequence(kEsc);
    sequenceTime_ = clock_.now();
  } else if (utf8_ && c >= 0x80) {
    // A lead byte begins a character of 2, 3 or 4 bytes; anything else
    // above 127 cannot start one.
    if (c >= 0xc2 && c <= 0xf4) {
      utf8Length_ = c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
      utf8Have_ = 1;
      utf8CodePoint_ = c & (c < 0xe0 ? 0x1f : c < 0xf0 ? 0x0f : 0x07);
      sequenceTime_ = clock_.now();
    }
  } else {
    pushByte(c);
  }
}

bool InputDecoder::sequenceByte(unsigned char c) {
  const bool printable = c >= 0x20 && c <= 0x7e;
  if (sequence_.size == 1) {
    if (c == '[' || c == 'O') {
      appendToSequence(c);
      sequenceTime_ = clock_.now();
      return true;
    }
    if (printable) {
      // ESC and one character: an Alt key, or a terminal's short sequence.
      appendToSequence(c);
      deliverSequence();
      return true;
    }
    // ESC ESC, ESC CR and the like: the first ESC was a key of its own.
    deliverSequence();
    return false;
  }
  // Within CSI (ESC [) and SS3 (ESC O): parameters and intermediates, then
  // one final byte.
  if (c >= 0x20 && c <= 0x3f) {
    appendToSequence(c);
    sequenceTime_ = clock_.now();
    if (sequence_.size >= kLongestSequence) deliverSequence();
    return true;
  }
  if (c >= 0x40 && c <= 0x7e) {
    appendToSequence(c);
    deliverSequence();
    return true;
  }
  deliverSequence();
  return false;
}

bool InputDecoder::utf8Byte(unsigned char c) {
  if ((c & 0xc0) != 0x80) {
    utf8Length_ = 0;
    return false;
  }
  utf8CodePoint_ = (utf8CodePoint_ << 6) | (c & 0x3f);
  sequenceTime_ = clock_.now();
  if (++utf8Have_ < utf8Length_) return true;
  // An overlong form (ASCII in three bytes, say) is no character.
  const char32_t shortest = utf8Length_ == 2 ? 0x80 : utf8Length_ == 3 ? 0x800 : 0x10000;
  utf8Length_ = 0;
  if (utf8CodePoint_ < shortest) return true;
  const int byte = cp437FromCodePoint(utf8CodePoint_);
  if (byte >= 0) pushByte(static_cast<unsigned char>(byte));
  return true;
}

// The sequence never grows past kLongestSequence: sequenceByte delivers it
// as soon as it is that long.
void InputDecoder::appendToSequence(unsigned char c) {
  sequence_.bytes[sequence_.size++] = static_cast<char>(c);
}

void InputDecoder::deliverSequence() {
  push(sequence_);
  sequence_.size = 0;
}

void InputDecoder::push(const Key& key) {
  if (count_ == kTypeAheadKeys) {
    ++dropped_;
    return;
  }
  keys_[(first_ + count_) % kTypeAheadKeys] = key;
  ++count_;
}

void InputDecoder::pushByte(unsigned char c) {
  Key key;
  key.size = 1;
  key.bytes[0] = static_cast<char>(c);
  push(key);
}

bool InputDecoder::takeKey(std::string& key) {
  if (count_ == 0 && sequencePending() &&
      clock_.now() - sequenceTime_ >= kEscapeWaitSeconds - 1e-9) {
    if (sequence_.size > 0) deliverSequence();
    utf8Length_ = 0;  // a character never finished is no key
  }
  if (count_ == 0) return false;
  const Key& next = keys_[first_];
  key.assign(next.bytes.data(), next.size);
  first_ = (first_ + 1) % kTypeAheadKeys;
  --count_;
  return true;
}

}  // namespace hrmd
