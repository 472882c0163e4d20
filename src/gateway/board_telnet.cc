#include "gateway/board_telnet.h"

#include <libtelnet.h>

#include <algorithm>
#include <new>

namespace hrmd {

namespace {

// What the door takes of the board's offers and offers when asked; any
// option not here is refused, with libtelnet's answer. The board echoes
// and suppresses go-ahead (a BBS's own terminal handling), binary goes
// both ways (code page 437 and 0xFF pass whole), and the door tells its
// terminal type and window when asked.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},   {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT}, {-1, 0, 0},
};

constexpr char kTerminalType[] = "ANSI";

}  // namespace

BoardTelnet::BoardTelnet(Sink& sink, int columns, int rows)
    : sink_(sink),
      columns_(std::clamp(columns, 1, 65535)),
      rows_(std::clamp(rows, 1, 65535)),
      telnet_(telnet_init(kOptions, &BoardTelnet::event, 0, this)) {
  if (telnet_ == nullptr) throw std::bad_alloc();
}

BoardTelnet::~BoardTelnet() {
  telnet_free(telnet_);
}

void BoardTelnet::received(std::string_view bytes) {
  if (garbled_ || bytes.empty()) return;
  telnet_recv(telnet_, bytes.data(), bytes.size());
}

void BoardTelnet::send(std::string_view key) {
  if (key.empty()) return;
  telnet_send(telnet_, key.data(), key.size());
}

void BoardTelnet::event(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<BoardTelnet*>(self)->handle(*event);
}

void BoardTelnet::handle(telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      // After a compressed stream began, libtelnet goes on inflating the
      // rest of the bytes it was handed: none of it is passed on.
      if (!garbled_) sink_.toCaller(std::string_view(event.data.buffer, event.data.size));
      return;
    case TELNET_EV_SEND:
      sink_.toBoard(std::string_view(event.data.buffer, event.data.size));
      return;
    case TELNET_EV_DO:
      ++commands_;
      if (event.neg.telopt == TELNET_TELOPT_NAWS) sendWindowSize();
      return;
    case TELNET_EV_TTYPE:
      ++commands_;
      if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet_, kTerminalType);
      return;
    case TELNET_EV_COMPRESS:
      if (event.compress.state != 0) garbled_ = true;
      return;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      ++faults_;
      return;
    case TELNET_EV_IAC:
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
    case TELNET_EV_DONT:
    case TELNET_EV_SUBNEGOTIATION:
    case TELNET_EV_ZMP:
    case TELNET_EV_ENVIRON:
    case TELNET_EV_MSSP:
      ++commands_;
      return;
  }
}

// NAWS: IAC SB NAWS, width and height in two bytes each, IAC SE; a byte
// 255 in them doubled.
void BoardTelnet::sendWindowSize() {
  const char size[4] = {static_cast<char>(columns_ >> 8), static_cast<char>(columns_ & 0xff),
                        static_cast<char>(rows_ >> 8), static_cast<char>(rows_ & 0xff)};
  telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS, size, sizeof size);
}

}  // namespace hrmd
