// What the door log keeps of each gateway call: two lines, for example
//   gateway start: record 12, bbs.example.net:2323
//   gateway end: record 12, 192.0.2.1:2323, the caller came back (Ctrl-]), lasted 125 seconds,
//     1048576 bytes from the board, 42 bytes to it
// (the end one line). A call that never connected names no address reached.
#pragma once

#include <cstdint>
#include <string>

namespace hrmd {

// Who ended a gateway call, and how.
enum class GatewayEnd {
  kCallerBack,    // Ctrl-] while connected
  kGaveUp,        // Ctrl-] while calling
  kNotConnected,  // the board could not be reached (with the outcome)
  kBoardHungUp,
  kBoardGarbled,  // the board began a compressed stream: the door hung up
  kGatewayTime,   // --gateway-minutes reached
  kCallerHungUp,  // a hang-up, or a signal from the BBS: the door ends
  kTimeUp,        // the caller's time ran out: the door ends
  kIdle,          // no byte either way for the idle time: the good-bye
  kFailure,       // a failure report ended the door
};

struct GatewayFigures {
  std::string reached;  // "192.0.2.1:2323"; empty when not connected
  double seconds = 0;
  uint64_t fromBoard = 0;
  uint64_t toBoard = 0;
};

std::string gatewayStartText(int recordNumber, const std::string& address);
// `why` for kNotConnected: the outcome and the detail ("refused
// (192.0.2.1:2323: Connection refused)").
std::string gatewayEndText(int recordNumber, GatewayEnd end, const GatewayFigures& figures,
                           const std::string& why = "");

}  // namespace hrmd
