// The drop-file readers over arbitrary text: each kind either reads its
// values or names what is wrong, never crashes, and never lets a control
// character into a text the caller will see.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "launch/drop_file.h"

namespace {

void checkText(const std::optional<std::string>& text) {
  if (!text) return;
  if (text->empty()) std::abort();
  for (char c : *text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) std::abort();
  }
  if (text->front() == ' ' || text->back() == ' ') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const hrmd::DropFileKind kinds[] = {hrmd::DropFileKind::kDoor32, hrmd::DropFileKind::kDoorSys,
                                      hrmd::DropFileKind::kDorinfo};
  const hrmd::DropFileKind kind = kinds[data[0] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  hrmd::DropFileValues values;
  std::string problem;
  if (!hrmd::parseDropFile(kind, text, values, problem)) {
    if (problem.empty() || problem.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  checkText(values.callerName);
  checkText(values.bbsName);
  checkText(values.sysopFirstName);
  checkText(values.sysopLastName);
  if (values.minutesLeft && (*values.minutesLeft < -32768 || *values.minutesLeft > 32767)) {
    std::abort();
  }
  // Only DOOR32.SYS names a socket, and only one a socket number can be.
  if (values.socket < -1 || values.socket > 65535) std::abort();
  if (values.socket != -1 && kind != hrmd::DropFileKind::kDoor32) std::abort();
  return 0;
}
