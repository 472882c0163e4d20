#include "session/host_caller_side.h"

#include <sys/ioctl.h>
#include <termios.h>

namespace hrmd {

HostCallerSide::HostCallerSide(StreamHost& host, Transport& transport, int terminalFd)
    : host_(host), transport_(transport) {
  winsize size{};
  if (terminalFd >= 0 && ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  }
}

void HostCallerSide::readKeys(const std::function<void(const std::string& key)>& take) {
  host_.relayKeys(take);
}

size_t HostCallerSide::sendSome(std::string_view bytes) {
  size_t sent = 0;
  if (transport_.sendSome(bytes, sent) != SendResult::kSent) host_.callerGone();
  return sent;
}

}  // namespace hrmd
