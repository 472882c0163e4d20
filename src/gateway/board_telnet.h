// The door as a board's telnet client, through libtelnet: the board's
// bytes in, its data out to the caller; the caller's keys in, escaped for
// the board. It answers the board's negotiation and starts none: the board
// may echo and suppress go-ahead, binary goes both ways, the terminal type
// is "ANSI" and the window the caller's; every other option is refused.
//
// What comes out is never more than what went in, so fixed buffers hold
// it: the board's data is at most the bytes received (commands come out),
// and the answers to the board at most kAnswerFactor times them. A
// compressed stream (MCCP2), which libtelnet would start on the board's
// word alone and which could turn a few bytes into megabytes, is refused:
// from the moment it starts, nothing more is passed on and garbled() is
// true, for the call to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace hrmd {

class BoardTelnet {
 public:
  // Where the two directions go; each call appends.
  class Sink {
   public:
    virtual ~Sink() = default;
    // Data for the caller, as the board sent it.
    virtual void toCaller(std::string_view bytes) = 0;
    // Bytes for the board: the caller's keys escaped, and the answers.
    virtual void toBoard(std::string_view bytes) = 0;
  };

  // The room for the board a receive of `n` bytes may need at most: the
  // answers to what they hold (a DO NAWS of 3 bytes is answered by 16 at
  // most, the window size's bytes 255 doubled; an option's DO and DONT in
  // turn by 19 for 6). A receive gives toCaller() at most `n` bytes; a key
  // of n bytes gives toBoard() at most 2n (each byte 255 doubled).
  static constexpr size_t answerRoom(size_t n) { return 4 * n + 16; }

  // `columns` and `rows`: the window size the board is told.
  BoardTelnet(Sink& sink, int columns, int rows);
  ~BoardTelnet();
  BoardTelnet(const BoardTelnet&) = delete;
  BoardTelnet& operator=(const BoardTelnet&) = delete;

  // Takes bytes from the board, in any chunks.
  void received(std::string_view bytes);
  // Sends a key of the caller's to the board.
  void send(std::string_view key);
  // True once the board started what the door does not pass on (a
  // compressed stream); nothing is passed on from then.
  bool garbled() const { return garbled_; }
  // Telnet commands the board sent, negotiation included, and the
  // protocol faults libtelnet reported (a subnegotiation past its buffer,
  // a stray byte after IAC): for the log.
  uint64_t commands() const { return commands_; }
  uint64_t faults() const { return faults_; }

 private:
  static void event(telnet_t* telnet, telnet_event_t* event, void* self);
  void handle(telnet_event_t& event);
  void sendWindowSize();

  Sink& sink_;
  int columns_;
  int rows_;
  telnet_t* telnet_ = nullptr;
  bool garbled_ = false;
  uint64_t commands_ = 0;
  uint64_t faults_ = 0;
};

}  // namespace hrmd
