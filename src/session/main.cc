// The door's entry point: reads how the BBS started it, sets up the caller's
// connection and terminal, and runs the call.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "errors/console.h"
#include "gateway/gateway_settings.h"
#include "gateway/telnet_gateway.h"
#include "launch/call_log.h"
#include "launch/call_setup.h"
#include "launch/command_line.h"
#include "launch/drop_file.h"
#include "launch/fatal_end_line.h"
#include "launch/log_file.h"
#include "launch/standard_descriptors.h"
#include "net/ares_resolver.h"
#include "net/connector.h"
#include "net/poller.h"
#include "nodedb/layout_choice.h"
#include "nodedb/node_database.h"
#include "session/database_directory.h"
#include "session/failed_file_note.h"
#include "session/host_caller_side.h"
#include "session/run_door.h"
#include "terminal/fd_transport.h"
#include "terminal/input_end.h"
#include "terminal/signals.h"
#include "terminal/steady_clock.h"
#include "terminal/stream_host.h"
#include "terminal/terminal_mode.h"

namespace hrmd {
namespace {

constexpr int kBadStart = 2;
// The connection was at its end before the first key: no caller came.
constexpr int kNoCaller = 5;

int badStart(const std::string& why) {
  std::fprintf(stderr, "harrowmeldine: %s\n", why.c_str());
  return kBadStart;
}

// The door's own lines for the sysop besides the log: a bad start, a log
// it cannot write, a failure of its own. They go on standard error, except
// where standard error is the caller's screen (launch/call_setup.h), where
// the caller would read the sysop's paths: there they go nowhere, and the
// log has each one it can take.
class SysopLines {
 public:
  explicit SysopLines(Console& console) : console_(console) {}
  void keepOffTheCallersScreen(bool off) { off_ = off; }
  // A line of the start, before the caller's terminal is in raw mode.
  void startLine(const std::string& text) const {
    if (!off_) std::fprintf(stderr, "harrowmeldine: %s\n", text.c_str());
  }
  // A line during the call, when the terminal may be in raw mode.
  void callLine(std::string_view text) const {
    if (!off_) console_.writeLine(text);
  }

 private:
  Console& console_;
  bool off_ = false;
};

int badStart(const std::string& why, const SysopLines& sysop, DoorLog& log) {
  log.note(badStartText(why));
  sysop.startLine(why);
  return kBadStart;
}

// Makes PWD follow the change into the database directory `dir` as a
// shell's cd would, so the door names the directory as the sysop gave it
// (a link such as db/current stays the link). Whoever reads PWD checks
// that it still names the current directory.
void followIntoDirectory(const std::string& dir) {
  std::string logical;
  if (dir.front() == '/') {
    logical = dir;
  } else if (const char* before = std::getenv("PWD"); before != nullptr && before[0] == '/') {
    logical = std::string(before) + "/" + dir;
  } else {
    unsetenv("PWD");
    return;
  }
  while (logical.size() > 1 && logical.back() == '/') logical.pop_back();
  setenv("PWD", logical.c_str(), 1);
}

// The exit status when the command line is all the run does: --help and
// --version answered, a bad line refused. nullopt when the call goes on.
std::optional<int> readCommandLine(int argc, char** argv, CommandLine& line) {
  std::string error;
  if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line, error)) {
    return badStart(error);
  }
  if (line.help || line.version) {
    std::fputs((line.help ? helpText() : versionText()).c_str(), stdout);
    return 0;
  }
  return std::nullopt;
}

// Where --log leads. A relative log is taken from the directory the door
// was started in, as the sysop wrote it in the run script; from the
// database directory it would lie in a build that the next
// `quillbrn --install` removes with its log.
std::string logPathAsStarted(const CommandLine& line) {
  char started[4096];
  return logPathFrom(line.logFile, getcwd(started, sizeof started) != nullptr ? started : "");
}

// The log at `path`, which tells the sysop on standard error when it
// fails. A log that fails is written no more, not even by a fatal signal.
LogFile openLog(const std::string& path, const SysopLines& sysop) {
  return LogFile(path, getpid(), {.complain = [&sysop](std::string_view why) {
                   disarmFatalEndLine();
                   sysop.callLine(why);
                 }});
}

// Enters the database directory --database names (nothing to do without
// one): everything the door opens from here on but the log, the drop file
// included, is found from there. False with `why` when it cannot be entered.
bool enterDatabaseDirectory(const std::string& dir, std::string& why) {
  if (dir.empty()) return true;
  if (chdir(dir.c_str()) != 0) {
    why = "cannot enter the database directory " + dir + " (" + std::strerror(errno) + ")";
    return false;
  }
  followIntoDirectory(dir);
  return true;
}

// The caller's connection as the command line and the drop file give it,
// once its descriptors are seen to be open. False with `why` when one is not.
bool chooseCheckedConnection(const CommandLine& line, const DropFileValues& drop,
                             Connection& connection, std::string& why) {
  connection = chooseConnection(line, drop, realDescriptorFacts());
  if (fcntl(connection.inFd, F_GETFD) >= 0 && fcntl(connection.outFd, F_GETFD) >= 0) return true;
  why = connection.onStandardIo
            ? std::string("standard input or output is not open")
            : "-H " + std::to_string(connection.inFd) +
                  ": no such open descriptor; give -H the socket the BBS hands the door "
                  "(%H in Synchronet and WWIV), or leave -H out for standard I/O";
  return false;
}

StreamHostOptions hostOptions(const CommandLine& line, const DropFileValues& drop) {
  StreamHostOptions options;
  options.values = resolveCallValues(line, drop);
  options.telnet = line.telnet;
  options.utf8 = line.utf8;
  options.stopRequested = stopRequested;
  options.local = line.local;
  options.idleLimitSeconds = 60.0 * line.idleLimitMinutes;
  return options;
}

// What the sysop allowed of the telnet gateway.
GatewaySettings gatewaySettings(const CommandLine& line) {
  GatewaySettings settings;
  settings.on = line.gateway;
  for (const std::string& range : line.gatewayAllow) {
    settings.rules.allow(*net::AddressRange::parse(range));  // checked by the command line
  }
  settings.ports = line.gatewayPorts;
  settings.minutes = line.gatewayMinutes;
  settings.connectSeconds = line.gatewayWaitSeconds;
  return settings;
}

// The telnet gateway of one call, over the caller's own host and
// transport, made only when the sysop turned it on; its waits let the
// stop signals in as the host's do, and tell the time as SteadyClock does.
class CallGateway {
 public:
  CallGateway(const CommandLine& line, const Connection& connection, StreamHost& host,
              Transport& transport, DoorLog& log)
      : settings_(gatewaySettings(line)),
        caller_(host, transport, connection.onStandardIo ? connection.inFd : -1),
        poller_(signalMaskForWaits()),
        gateway_(settings_, caller_, resolver_, connector_, poller_) {
    if (!resolver_.ready())
      log.note("gateway: names cannot be resolved (" + resolver_.trouble() + ")");
  }
  BoardCaller* boardCaller() { return &gateway_; }

 private:
  GatewaySettings settings_;
  HostCallerSide caller_;
  net::AresResolver resolver_;
  net::SystemConnector connector_;
  net::SystemPoller poller_;
  TelnetGateway gateway_;
};

// The call itself, over the connection: the caller's terminal, the host and
// the call's log lines made, the door run, and the exit status of its end.
int runCall(const CommandLine& line, const std::string& logPath, const Connection& connection,
            const StreamHostOptions& options, Console& console, const SysopLines& sysop,
            NodeDatabase& database, DoorLog& log) {
  RawTerminal terminal(connection.onStandardIo ? connection.inFd : -1);
  SteadyClock clock;
  FdTransport transport(connection.inFd, connection.outFd, clock, stopRequested);
  DoorSession session;
  StreamHost host(session, transport, clock, options);
  CallLog callLog(log, clock);
  std::optional<CallGateway> gateway;
  if (line.gateway) gateway.emplace(line, connection, host, transport, log);
  // A fault of the door (SIGSEGV and the like) ends the call from the
  // signal handler, which cannot run the call's own end: it writes the end
  // line made ready here. Armed before the start line, so a start line
  // that fails the log disarms it.
  if (!line.logFile.empty()) {
    armFatalEndLine(logPath, getpid());
    setFatalSignalNote(writeFatalEndLine);
  }
  callLog.started(line, options.values);
  // A caller who typed past the type-ahead flooded the door: the sysop
  // hears how many keys it dropped, before the call's end.
  const auto ended = [&](CallEnd how) {
    if (host.droppedKeys() > 0) log.note(droppedKeysText(host.droppedKeys()));
    disarmFatalEndLine();  // never two end lines
    return callLog.ended(how);
  };
  try {
    return ended(runDoor(session, host, clock, console, database, log,
                         gateway ? gateway->boardCaller() : nullptr));
  } catch (const std::exception& failure) {
    terminal.restore();
    sysop.callLine(std::string("harrowmeldine: ") + failure.what());
    log.note(failureText(failure.what()));
    return ended(CallEnd::kAborted);
  }
}

}  // namespace
}  // namespace hrmd

// Hands on to the steps of a start in turn: the standard descriptors made
// safe, the command line read, the log opened, the database directory
// entered and its data file held, the drop file read, the connection chosen
// and checked, and the call run. A step that fails ends the run with a bad
// start's status; a connection with no caller on it, with its own.
int main(int argc, char** argv) {
  using namespace hrmd;
  // Before anything is opened: a closed 0, 1 or 2 would be the number of
  // the first file the door opened (its data file read as the caller's
  // keys, its log as the caller's screen).
  std::string why;
  if (!openClosedStandardDescriptors(why)) return badStart(why);
  installSignalHandlers();
  CommandLine line;
  if (const std::optional<int> status = readCommandLine(argc, argv, line)) return *status;

  StderrConsole console;
  SysopLines sysop(console);
  const DescriptorFacts facts = realDescriptorFacts();
  sysop.keepOffTheCallersScreen(standardErrorReachesCaller(line, presumedConnection(line), facts));
  const std::string logPath = logPathAsStarted(line);
  LogFile logFile = openLog(logPath, sysop);
  DoorLog& log = line.logFile.empty() ? noDoorLog() : logFile;

  if (!enterDatabaseDirectory(line.databaseDir, why)) {
    // Noted in the log too, since a BBS often throws a door's standard
    // error away; only a log whose directory is unknown is left alone.
    return badStart(why, sysop, logPath.starts_with('/') ? log : noDoorLog());
  }
  // The database's files are read through the system's own calls, from the
  // directory entered, watched so that a failure report names the file
  // behind it in the log. The data file is held from here on, so that the
  // build entered stays while the title shows and for the whole call, even
  // if rebuilds switch the directory's link to newer ones meanwhile.
  SystemDatabaseFiles systemFiles;
  FailedFileNote failedFile(systemFiles, log, databaseDirectoryAsNamed);
  NodeDatabase database(failedFile.files());
  // The data file of the layout the build wrote (nodedb/layout_choice.h).
  database.holdDataFile(layoutInCurrentDirectory(failedFile.files()));

  DropFileValues drop;
  if (!line.dropFile.empty() && !readDropFile(line.dropFile, drop, why)) {
    return badStart(why, sysop, log);
  }
  Connection connection;
  if (!chooseCheckedConnection(line, drop, connection, why)) return badStart(why, sysop, log);
  sysop.keepOffTheCallersScreen(standardErrorReachesCaller(line, connection, facts));
  // A connection at its end before the first key would end the call at
  // once, as a hang-up would; the sysop hears what was seen instead.
  if (inputAtItsEnd(connection.inFd)) {
    const std::string seen = noCallerText(line, drop, connection, facts);
    log.note(noCallerLogText(seen));
    sysop.startLine("no caller: " + seen);
    return kNoCaller;
  }
  return runCall(line, logPath, connection, hostOptions(line, drop), console, sysop, database,
                 failedFile.log());
}
