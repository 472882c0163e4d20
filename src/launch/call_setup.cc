#include "launch/call_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "text/control_characters.h"

namespace hrmd {

namespace {

// The first non-empty of the drop file's value, the option's, the default.
std::string pick(const std::optional<std::string>& fromFile,
                 const std::optional<std::string>& fromOption, const std::string& fallback) {
  if (fromFile && !fromFile->empty()) return *fromFile;
  if (fromOption) {
    std::string text = cleanText(*fromOption);
    if (!text.empty()) return text;
  }
  return fallback;
}

}  // namespace

CallValues resolveCallValues(const CommandLine& line, const DropFileValues& drop) {
  CallValues values;
  values.callerName = pick(drop.callerName, line.callerName, kDefaultCaller);
  values.bbsName = pick(drop.bbsName, line.bbsName, kDefaultBbsName);
  if (drop.sysopFirstName) {
    values.sysopFirstName = *drop.sysopFirstName;
    values.sysopLastName = drop.sysopLastName.value_or("");
  } else {
    const std::string sysop = pick(std::nullopt, line.sysop, kDefaultSysop);
    const size_t space = sysop.find(' ');
    values.sysopFirstName = sysop.substr(0, space);
    values.sysopLastName = space == std::string::npos ? "" : cleanText(sysop.substr(space + 1));
  }
  int minutes = kDefaultMinutes;
  if (drop.minutesLeft) {
    minutes = *drop.minutesLeft;
  } else if (line.minutes) {
    minutes = *line.minutes;
  }
  values.minutesLeft = static_cast<int16_t>(std::clamp(minutes, -32768, 32767));
  values.ansi = drop.ansi.value_or(true);
  return values;
}

DescriptorFacts realDescriptorFacts() {
  DescriptorFacts facts;
  facts.isTerminal = [](int fd) { return isatty(fd) == 1; };
  facts.isOpenSocket = [](int fd) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  };
  return facts;
}

Connection chooseConnection(const CommandLine& line, const DropFileValues& drop,
                            const DescriptorFacts& facts) {
  if (line.socket >= 0) return {line.socket, line.socket, false};
  if (drop.socket >= 0 && !line.local && !facts.isTerminal(0) && facts.isOpenSocket(drop.socket)) {
    return {drop.socket, drop.socket, false};
  }
  return {};
}

}  // namespace hrmd
