// The drop-file readers over arbitrary bytes, as a BBS (or a caller who
// got at the file) could leave them: every file is read or refused with a
// reason, never a crash, and what is read is clean text the door can show.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/drop_file.h"

namespace {

constexpr hrmd::DropFileKind kKinds[] = {hrmd::DropFileKind::kDoor32, hrmd::DropFileKind::kDoorSys,
                                         hrmd::DropFileKind::kDorinfo};

// Text from a drop file reaches the caller's screen: no control character
// may survive, and no blank at either end.
void checkText(const std::optional<std::string>& text) {
  if (!text) return;
  if (text->empty() || text->front() == ' ' || text->back() == ' ') std::abort();
  for (char c : *text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) std::abort();
  }
}

}  // namespace

// The first byte picks the kind of file (as its name would); the rest is
// the file's text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const hrmd::DropFileKind kind = kKinds[data[0] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  hrmd::DropFileValues values;
  std::string problem;
  if (!hrmd::parseDropFile(kind, text, values, problem)) {
    // A refusal always says why, in one line.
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
  if (values.socket < -1 || values.socket > 65535) std::abort();
  if (values.socket != -1 && kind != hrmd::DropFileKind::kDoor32) std::abort();
  return 0;
}
