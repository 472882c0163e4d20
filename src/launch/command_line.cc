#include "launch/command_line.h"

#include <climits>

#include "net/address_rules.h"
#include "text/decimal_number.h"
#include "text/option_table.h"

namespace hrmd {

namespace {

enum class Option {
  kDropFile,
  kLocal,
  kSocket,
  kTelnet,
  kUtf8,
  kBbsName,
  kSysop,
  kCaller,
  kMinutes,
  kIdleLimit,
  kDatabase,
  kLog,
  kGateway,
  kGatewayAllow,
  kGatewayPorts,
  kGatewayMinutes,
  kGatewayWait,
  kHelp,
  kVersion
};

using Row = OptionRow<Option>;

constexpr Row kOptions[] = {
    {"-D", "", true, Option::kDropFile},
    {"-L", "", false, Option::kLocal},
    {"-H", "", true, Option::kSocket},
    {"--telnet", "", false, Option::kTelnet},
    {"--utf8", "", false, Option::kUtf8},
    {"--bbs-name", "", true, Option::kBbsName},
    {"--sysop", "", true, Option::kSysop},
    {"--caller", "", true, Option::kCaller},
    {"--minutes", "", true, Option::kMinutes},
    {"--idle-limit", "", true, Option::kIdleLimit},
    {"--database", "", true, Option::kDatabase},
    {"--log", "", true, Option::kLog},
    {"--help", "-h", false, Option::kHelp},
    {"--version", "", false, Option::kVersion},
    {"--gateway", "", false, Option::kGateway},
    {"--gateway-allow", "", true, Option::kGatewayAllow},
    {"--gateway-ports", "", true, Option::kGatewayPorts},
    {"--gateway-minutes", "", true, Option::kGatewayMinutes},
    {"--gateway-wait", "", true, Option::kGatewayWait},
};

// A whole number from `low` to `high`, written in digits only.
// Nine digits at most, however large `high` is.
bool wholeNumber(const std::string& text, long low, long high, int& value) {
  const std::optional<int> n = readDecimal(text, 999'999'999);
  if (!n || *n < low || *n > high) return false;
  value = *n;
  return true;
}

// "23,2323": ports 1 to 65535 joined by commas, each once or more.
bool readPorts(const std::string& text, std::vector<int>& ports) {
  ports.clear();
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    int port = 0;
    if (!wholeNumber(text.substr(from, comma - from), 1, 65535, port)) return false;
    ports.push_back(port);
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

bool apply(const Row& row, const std::string& value, CommandLine& line, std::string& error) {
  switch (row.option) {
    case Option::kDropFile:
      if (value.empty()) {
        error = "-D needs the path of the drop file";
        return false;
      }
      line.dropFile = value;
      return true;
    case Option::kLocal:
      line.local = true;
      return true;
    case Option::kSocket:
      if (!wholeNumber(value, 0, INT_MAX, line.socket)) {
        error = "-H needs the number of the caller's socket, not \"" + value + "\"";
        return false;
      }
      return true;
    case Option::kTelnet:
      line.telnet = true;
      return true;
    case Option::kUtf8:
      line.utf8 = true;
      return true;
    case Option::kBbsName:
      line.bbsName = value;
      return true;
    case Option::kSysop:
      line.sysop = value;
      return true;
    case Option::kCaller:
      line.callerName = value;
      return true;
    case Option::kMinutes: {
      int minutes = 0;
      if (!wholeNumber(value, 1, 32767, minutes)) {
        error = "--minutes needs a whole number of minutes from 1 to 32767, not \"" + value + "\"";
        return false;
      }
      line.minutes = minutes;
      return true;
    }
    case Option::kIdleLimit:
      if (!wholeNumber(value, 0, 32767, line.idleLimitMinutes)) {
        error =
            "--idle-limit needs a whole number of minutes from 0 to 32767, not \"" + value + "\"";
        return false;
      }
      return true;
    case Option::kDatabase:
      if (value.empty()) {
        error = "--database needs the path of the database directory";
        return false;
      }
      line.databaseDir = value;
      return true;
    case Option::kLog:
      if (value.empty()) {
        error = "--log needs the path of the log file";
        return false;
      }
      line.logFile = value;
      return true;
    case Option::kGateway:
      line.gateway = true;
      return true;
    case Option::kGatewayAllow:
      if (!net::AddressRange::parse(value)) {
        error = "--gateway-allow needs an address or a range such as 192.168.1.0/24, not \"" +
                value + "\"";
        return false;
      }
      line.gatewayAllow.push_back(value);
      return true;
    case Option::kGatewayPorts:
      if (!readPorts(value, line.gatewayPorts)) {
        error =
            "--gateway-ports needs ports from 1 to 65535 joined by commas, not \"" + value + "\"";
        return false;
      }
      return true;
    case Option::kGatewayMinutes:
      if (!wholeNumber(value, 1, 32767, line.gatewayMinutes)) {
        error = "--gateway-minutes needs a whole number of minutes from 1 to 32767, not \"" +
                value + "\"";
        return false;
      }
      return true;
    case Option::kGatewayWait:
      if (!wholeNumber(value, 1, 300, line.gatewayWaitSeconds)) {
        error =
            "--gateway-wait needs a whole number of seconds from 1 to 300, not \"" + value + "\"";
        return false;
      }
      return true;
    case Option::kHelp:
      line.help = true;
      return true;
    case Option::kVersion:
      line.version = true;
      return true;
  }
  return false;
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
  line = CommandLine{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    OptionUse use;
    const Row* row = findOption<Option>(kOptions, arg, use);
    if (!row) {
      error = (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + arg +
              " (try --help)";
      return false;
    }
    std::optional<std::string>& value = use.value;
    if (row->takesValue && !value) {
      if (i + 1 >= args.size()) {
        error = std::string(use.spelled) + " needs a value (try --help)";
        return false;
      }
      value = args[++i];
    } else if (!row->takesValue && value) {
      error = std::string(use.spelled) + " takes no value";
      return false;
    }
    if (!apply(*row, value.value_or(""), line, error)) return false;
  }
  if (line.help || line.version) return true;
  if (line.dropFile.empty() && !line.local && line.socket < 0) {
    error = "no drop file: give -D DROPFILE, or -L for local mode (try --help)";
    return false;
  }
  return true;
}

std::string helpText() {
  return "Usage: harrowmeldine -D DROPFILE | -L | -H FD  [options]\n"
         "Harrowmeldine, a door for browsing a database of bulletin boards.\n"
         "It reads HRMD.DAT and its index files from the current directory\n"
         "(or from --database DIR).\n"
         "\n"
         "  -D DROPFILE        the drop file the BBS wrote: DOOR32.SYS, DOOR.SYS\n"
         "                     or DORINFO*.DEF (recognised by its name)\n"
         "  -L                 local mode: this terminal, values from the options\n"
         "  -H FD              the caller's connection is socket FD (otherwise\n"
         "                     standard input and output, or the socket on line 2\n"
         "                     of DOOR32.SYS when standard input is not a terminal)\n"
         "  --telnet           the connection is raw telnet: commands are taken\n"
         "                     out of the input and byte 255 is doubled\n"
         "  --utf8             the caller's terminal is UTF-8: code page 437\n"
         "                     characters are sent as UTF-8 and read back from it\n"
         "  --bbs-name NAME    the BBS's name, where the drop file has none\n"
         "  --sysop \"FIRST LAST\"  the sysop's name, where the drop file has none\n"
         "  --caller NAME      the caller's name, where the drop file has none\n"
         "  --minutes N        minutes the call may last, where the drop file has none\n"
         "  --idle-limit MINUTES  no key at all for this long ends the call with the\n"
         "                     good-bye, wherever the caller is (default 10; 0: off)\n"
         "  --database DIR     change to the database directory DIR first; a relative\n"
         "                     -D is then taken from DIR\n"
         "  --log FILE         append a line to FILE at each call's start and end\n"
         "                     and for each line of a failure report (a relative\n"
         "                     FILE from the directory the door was started in)\n"
         "  --gateway          T on a record screen calls the board through its telnet\n"
         "                     address; Ctrl-] comes back (off by default)\n"
         "  --gateway-allow CIDR  a range of your own the gateway may call (loopback,\n"
         "                     private and the like are refused otherwise); repeatable\n"
         "  --gateway-ports LIST  the only ports it may call, as 23,2323 (default any)\n"
         "  --gateway-minutes N  the longest gateway call (default the time left)\n"
         "  --gateway-wait SECONDS  how long a connection is tried (default 20)\n"
         "  -h, --help         this text\n"
         "  --version          the version\n"
         "\n"
         "Defaults: BBS name \"the BBS\", sysop \"The Sysop\", caller \"Local Caller\",\n"
         "60 minutes, ANSI colour.\n"
         "Exit status: 0 back to the BBS, 1 after a reported failure, 2 bad command\n"
         "line, drop file or database directory, 3 hang-up or signal, 4 time used up,\n"
         "5 no caller (the connection was at its end before the first key).\n";
}

std::string versionText() {
  return "harrowmeldine " HRMD_VERSION "\n";
}

}  // namespace hrmd
