// Turns the bytes a caller's terminal sends into keys: every form of Enter
// becomes one carriage return, a terminal escape sequence (an arrow or a
// function key) is one key, and on a raw telnet stream the telnet commands
// are taken out; from a UTF-8 terminal, characters come back as the code
// page 437 bytes the door works in. The keys not yet taken wait in a
// type-ahead of fixed size, as in a terminal's own buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/clock.h"

namespace hrmd {

class InputDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it is a key
  // of its own.
  static constexpr double kEscapeWaitSeconds = 0.05;
  // A sequence this long without its final byte is given up as one key.
  static constexpr size_t kLongestSequence = 24;
  // The keys the type-ahead holds. A key that becomes whole while it is
  // full is dropped, as a terminal drops what is typed into a full buffer:
  // a caller who floods the door costs it no memory, and no backlog of keys
  // to work through once the flood stops.
  static constexpr size_t kTypeAheadKeys = 256;

  // `telnet`: the bytes come from a raw telnet connection. `utf8`: the
  // caller's terminal sends UTF-8; each character becomes one key holding
  // its code page 437 byte, and characters code page 437 lacks (or broken
  // sequences) give no key.
  InputDecoder(Clock& clock, bool telnet, bool utf8 = false)
      : clock_(clock), telnet_(telnet), utf8_(utf8) {}

  // Takes bytes as they arrive, in any chunks.
  void feed(std::string_view bytes);
  // The next whole key, in the order typed: false when none is whole yet.
  // Enter (CR, CR LF, CR NUL or a lone LF) is "\r"; an escape sequence is
  // its whole text; a started sequence with nothing after it for
  // kEscapeWaitSeconds is delivered as it stands (a lone ESC alone).
  bool takeKey(std::string& key);
  // True while a started escape sequence (or UTF-8 character) waits for
  // more bytes.
  bool sequencePending() const { return sequence_.size > 0 || utf8Length_ > 0; }
  // When a pending sequence is given up waiting and delivered as it stands.
  double sequenceDue() const { return sequenceTime_ + kEscapeWaitSeconds; }
  // True while the type-ahead holds kTypeAheadKeys keys: the next key to
  // become whole is dropped.
  bool typeAheadFull() const { return count_ == kTypeAheadKeys; }
  // The keys dropped so far because the type-ahead was full.
  uint64_t droppedKeys() const { return dropped_; }

 private:
  enum class Telnet { kData, kCommand, kOption, kSub, kSubCommand };

  // One key as the terminal sent it: one byte, or a whole escape sequence.
  struct Key {
    uint8_t size = 0;
    std::array<char, kLongestSequence> bytes{};
  };

  void telnetByte(unsigned char c);
  void dataByte(unsigned char c);
  // Adds c to the sequence begun; false when c does not belong to it (the
  // sequence has then been delivered and c is still to be handled).
  bool sequenceByte(unsigned char c);
  void appendToSequence(unsigned char c);
  void deliverSequence();
  // Adds c to a UTF-8 character begun; false when c does not continue it
  // (the broken character is dropped and c is still to be handled).
  bool utf8Byte(unsigned char c);
  // Puts a whole key in the type-ahead, or drops it when the type-ahead is
  // full.
  void push(const Key& key);
  void pushByte(unsigned char c);

  Clock& clock_;
  bool telnet_;
  bool utf8_;
  size_t utf8Length_ = 0;  // bytes of the UTF-8 character begun, 0 if none
  size_t utf8Have_ = 0;
  char32_t utf8CodePoint_ = 0;
  Telnet telnetState_ = Telnet::kData;
  size_t subLength_ = 0;
  bool afterCr_ = false;  // a CR was delivered: a LF or NUL right after it is part of it
  Key sequence_;          // an escape sequence begun, starting with ESC; size 0: none
  double sequenceTime_ = 0;
  // The type-ahead: a ring of count_ keys from first_.
  std::array<Key, kTypeAheadKeys> keys_{};
  size_t first_ = 0;
  size_t count_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace hrmd
