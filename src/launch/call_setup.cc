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
  facts.isOpen = [](int fd) { return fd >= 0 && fcntl(fd, F_GETFD) >= 0; };
  facts.sameFile = [](int a, int b) {
    struct stat first, second;
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino && first.st_rdev == second.st_rdev;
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

Connection presumedConnection(const CommandLine& line) {
  if (line.socket >= 0) return {line.socket, line.socket, false};
  return {};
}

bool standardErrorReachesCaller(const CommandLine& line, const Connection& connection,
                                const DescriptorFacts& facts) {
  // In local mode the caller is the sysop, at his own terminal.
  if (line.local) return false;
  return facts.sameFile(2, connection.inFd) || facts.sameFile(2, connection.outFd);
}

std::string noCallerText(const CommandLine& line, const DropFileValues& drop,
                         const Connection& connection, const DescriptorFacts& facts) {
  const std::string ending = " is at its end before the first key";
  if (!connection.onStandardIo) {
    const std::string from = line.socket >= 0 ? "-H" : "DOOR32.SYS line 2";
    return "socket " + std::to_string(connection.inFd) + " (" + from + ")" + ending;
  }
  std::string text = "standard input" + ending;
  // The socket the drop file names, passed over for standard input: the
  // BBS meant the door to talk over it, and did not hand it over.
  if (drop.socket >= 0 && line.socket < 0 && !line.local && !facts.isOpenSocket(drop.socket)) {
    text += "; DOOR32.SYS line 2 names socket " + std::to_string(drop.socket) + ", which is " +
            (facts.isOpen(drop.socket) ? "not a socket" : "not open") +
            ": give -H and the socket the BBS hands over, or use the BBS's standard I/O mode";
  }
  return text;
}

}  // namespace hrmd
