// The door's command line:
//   harrowmeldine [-D DROPFILE] [-L] [-H FD] [--telnet] [--utf8]
//                 [--bbs-name NAME] [--sysop "FIRST LAST"] [--caller NAME]
//                 [--minutes N] [--idle-limit MINUTES] [--database DIR] [--log FILE]
//                 [--gateway [--gateway-allow CIDR]... [--gateway-ports LIST]
//                  [--gateway-minutes N] [--gateway-wait SECONDS]]
//   harrowmeldine --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hrmd {

struct CommandLine {
  std::string dropFile;  // -D; empty: none
  bool local = false;    // -L: the sysop's own terminal
  int socket = -1;       // -H: the caller's socket; -1: none given
  bool telnet = false;
  bool utf8 = false;
  std::optional<std::string> bbsName;
  std::optional<std::string> sysop;  // "First Last"
  std::optional<std::string> callerName;
  std::optional<int> minutes;
  std::string databaseDir;  // --database: the door's directory; empty: stay
  std::string logFile;      // --log; empty: no log
  // --idle-limit: no key at all for this many minutes ends the call through
  // the good-bye, wherever the caller is; 0 turns it off.
  int idleLimitMinutes = 10;
  // The telnet gateway: T on a record screen calls the board. Off unless
  // --gateway; the other options count only with it.
  bool gateway = false;
  // --gateway-allow, each time given: ranges of the sysop's own ("10.0.0.0/8",
  // "192.0.2.7") the gateway may call whatever their kind, as written.
  std::vector<std::string> gatewayAllow;
  // --gateway-ports 23,2323: the only ports it may call; empty: any.
  std::vector<int> gatewayPorts;
  // --gateway-minutes: the longest gateway call; 0: the caller's time left.
  int gatewayMinutes = 0;
  // --gateway-wait: how long a board's connection is tried.
  int gatewayWaitSeconds = 20;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name. Long options take their
// value as the next argument or after "="; short ones as the next argument
// or joined ("-H5"). False with `error` (one line) for an unknown option, a
// missing or bad value, or a call with nothing to run on (no -D, -L or -H).
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);

// The text of --help and of --version, each ending in a line end.
std::string helpText();
std::string versionText();

}  // namespace hrmd
