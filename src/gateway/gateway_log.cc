#include "gateway/gateway_log.h"

#include <algorithm>
#include <cmath>

namespace hrmd {

namespace {

std::string howItEnded(GatewayEnd end, const std::string& why) {
  switch (end) {
    case GatewayEnd::kCallerBack:
      return "the caller came back (Ctrl-])";
    case GatewayEnd::kGaveUp:
      return "the caller gave up calling (Ctrl-])";
    case GatewayEnd::kNotConnected:
      return "not connected: " + why;
    case GatewayEnd::kBoardHungUp:
      return "the board hung up";
    case GatewayEnd::kBoardGarbled:
      return "the door hung up on a compressed stream the board began";
    case GatewayEnd::kGatewayTime:
      return "the gateway's time limit";
    case GatewayEnd::kCallerHungUp:
      return "hang-up or signal";
    case GatewayEnd::kTimeUp:
      return "the caller's time used up";
    case GatewayEnd::kIdle:
      return "idle time-out";
    case GatewayEnd::kFailure:
      return "failure";
  }
  return "failure";
}

std::string counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

std::string gatewayStartText(int recordNumber, const std::string& address) {
  return "gateway start: record " + std::to_string(recordNumber) + ", " + address;
}

std::string gatewayEndText(int recordNumber, GatewayEnd end, const GatewayFigures& figures,
                           const std::string& why) {
  std::string text = "gateway end: record " + std::to_string(recordNumber) + ", ";
  if (!figures.reached.empty()) text += figures.reached + ", ";
  const auto seconds = static_cast<uint64_t>(std::floor(std::max(figures.seconds, 0.0)));
  return text + howItEnded(end, why) + ", lasted " + counted(seconds, " second", " seconds") +
         ", " + counted(figures.fromBoard, " byte", " bytes") + " from the board, " +
         counted(figures.toBoard, " byte", " bytes") + " to it";
}

}  // namespace hrmd
