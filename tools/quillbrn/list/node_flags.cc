#include "quillbrn/list/node_flags.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "quillbrn/report/report_text.h"
#include "text/decimal_number.h"
#include "text/fields.h"
#include "text/host_grammar.h"
#include "text/unreachable_host.h"

namespace hrmd::quillbrn {

namespace {

// How much of a flag a note shows, so a damaged line cannot flood -v.
constexpr size_t kFlagShown = 70;

constexpr int kLargestPort = 65535;

// One flag of the field: "ITN:host:2323" is named ITN with the value
// "host:2323"; a flag without ':' has no value.
struct Flag {
  std::string_view name;
  std::string_view value;
};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Calls `each` with every flag of the field in turn, as views of it (a
// board's flags are read without a copy or a list of them), until it
// returns true. Blanks around a flag are not part of it. One pass a byte at
// a time, finding each flag's end and its first colon together: the flags
// are short, and a call for each comma, colon and blank cost more than the
// reading.
template <typename Each>
void forEachFlag(std::string_view field, const Each& each) {
  const size_t size = field.size();
  size_t start = 0;
  size_t colon = std::string_view::npos;
  for (size_t i = 0;; ++i) {
    if (i < size && field[i] != ',') {
      if (field[i] == ':' && colon == std::string_view::npos) colon = i;
      continue;
    }
    size_t begin = start;
    size_t end = i;
    while (begin < end && isBlank(field[begin])) ++begin;
    while (end > begin && isBlank(field[end - 1])) --end;
    // A colon is no blank, so the part's first is its trimmed text's first.
    const Flag flag =
        colon == std::string_view::npos
            ? Flag{field.substr(begin, end - begin), {}}
            : Flag{field.substr(begin, colon - begin), field.substr(colon + 1, end - colon - 1)};
    if (each(flag) || i == size) return;
    start = i + 1;
    colon = std::string_view::npos;
  }
}

std::optional<Flag> firstNamed(std::string_view field, std::string_view name) {
  std::optional<Flag> found;
  forEachFlag(field, [&](const Flag& flag) {
    if (flag.name == name) found = flag;
    return found.has_value();
  });
  return found;
}

// The host and port parts of a flag's value, not yet checked; nullopt for
// a bracket that is never closed or is followed by something else than a
// port.
struct HostPort {
  std::string_view host;
  std::string_view port;
};

std::optional<HostPort> splitHostPort(std::string_view value) {
  if (value.starts_with('[')) {
    const size_t close = value.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = value.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    return HostPort{value.substr(1, close - 1), rest.empty() ? rest : rest.substr(1)};
  }
  switch (std::count(value.begin(), value.end(), ':')) {
    case 0:
      // A value of digits alone is a port: "ITN:2323".
      return allDigits(value) ? HostPort{{}, value} : HostPort{value, {}};
    case 1: {
      const size_t colon = value.find(':');
      return HostPort{value.substr(0, colon), value.substr(colon + 1)};
    }
    default:
      // Colons without brackets: an IPv6 address alone, its port the default.
      return HostPort{value, {}};
  }
}

bool isHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// Why `name`, which isHost refused, is no host name, in the order the
// sysop would look: a character no host name has (a list's '_' stands for
// a space), no dot, then the labels. For the -v note of a system name
// that the ITN flag leaves to be the host.
std::string whyNoHostName(std::string_view name) {
  if (name.empty()) return "it is empty";
  const auto bad = std::find_if_not(name.begin(), name.end(), isHostNameCharacter);
  if (bad != name.end()) {
    if (*bad == '_') return "it holds '_', the list's space";
    return "it holds " + quoted(std::string_view(&*bad, 1), 1) +
           ", which a host name cannot (letters, digits, '-' and '.' only)";
  }
  if (name.find('.') == std::string_view::npos) {
    return "it has no dot: a host name has two labels at least, as bbs.example.net";
  }
  if (name.size() > 253) return "it is longer than the 253 characters of a host name";
  const std::vector<std::string_view> labels = split(name, '.');
  for (std::string_view label : labels) {
    if (label.empty()) return "it has an empty label (two dots, or a dot first or last)";
    if (label.size() > 63) return "a label of it is longer than 63 characters";
    if (label.front() == '-' || label.back() == '-') {
      return "a label of it begins or ends with '-'";
    }
  }
  if (allDigits(labels.back())) return "its last label is a number, and it is no IP address";
  return "its last label is one letter";
}

class TelnetReader {
 public:
  TelnetReader(std::string_view flags, std::string_view systemName, BoardFlags& out)
      : flags_(flags), systemName_(systemName), out_(out) {}

  void read(const Flag& itn) {
    const std::optional<HostPort> parts = splitHostPort(itn.value);
    if (!parts) return problem("ITN " + quoted(itn.value, kFlagShown) + " is not host:port");
    int port = kTelnetDefaultPort;
    if (!parts->port.empty()) {
      port = readDecimal(parts->port, kLargestPort).value_or(0);
      if (port < 1) {
        return problem("ITN port " + quoted(parts->port, kFlagShown) +
                       " is not a port number (1 to 65535)");
      }
    }
    Host host{parts->host, "ITN host"};
    if (host.text.empty()) {
      std::optional<Host> fallback = defaultHost();
      if (!fallback) return;
      host = *fallback;
    } else if (!isHost(host.text)) {
      return problem("ITN host " + quoted(host.text, kFlagShown) +
                     " is not a host name or an IP address");
    }
    if (isUnreachableHost(host.text)) {
      return problem(std::string(host.from) + " " + quoted(host.text, kFlagShown) +
                     " is a loopback or unspecified address, which no caller can reach");
    }
    const std::string shown = telnetAddressText(host.text, port);
    if (shown.size() > static_cast<size_t>(kTelnetShownWidth)) {
      return problem("telnet address " + quoted(shown, kFlagShown) + " is longer than the " +
                     std::to_string(kTelnetShownWidth) + " characters a record screen shows");
    }
    out_.telnet = {std::string(host.text), port};
  }

 private:
  // A host and where it came from, as a note names it ("INA host").
  struct Host {
    std::string_view text;
    const char* from;
  };

  // INA's host, or the system name's; nullopt (with the problem noted)
  // when neither gives one.
  std::optional<Host> defaultHost() {
    std::optional<Flag> ina;
    forEachFlag(flags_, [&](const Flag& flag) {
      if (flag.name == "INA" && !flag.value.empty()) ina = flag;
      return ina.has_value();
    });
    if (ina) {
      const std::optional<HostPort> parts = splitHostPort(ina->value);
      if (parts && isHost(parts->host)) return Host{parts->host, "INA host"};
      problem("INA " + quoted(ina->value, kFlagShown) + " is not a host name or an IP address");
      return std::nullopt;
    }
    if (isHost(systemName_)) return Host{systemName_, "system name"};
    problem("ITN names no host, there is no INA flag, and the system name " +
            quoted(systemName_, kFlagShown) + " is no host name: " + whyNoHostName(systemName_));
    return std::nullopt;
  }

  void problem(std::string text) { out_.telnetProblem = std::move(text) + "; no telnet address"; }

  std::string_view flags_;  // the whole field
  std::string_view systemName_;
  BoardFlags& out_;
};

}  // namespace

bool isMailOnly(std::string_view flags) {
  return firstNamed(flags, "MO").has_value();
}

BoardFlags readBoardFlags(std::string_view flags, std::string_view systemName) {
  BoardFlags out;
  std::optional<Flag> itn;
  forEachFlag(flags, [&](const Flag& flag) {
    if (flag.name == "MO") out.mailOnly = true;
    if (flag.name == "ITN" && !itn) itn = flag;
    return false;
  });
  if (itn) TelnetReader(flags, systemName, out).read(*itn);
  return out;
}

}  // namespace hrmd::quillbrn
