// The door's entry point: reads how the BBS started it, sets up the caller's
// connection and terminal, and runs the call.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "errors/console.h"
#include "launch/call_log.h"
#include "launch/call_setup.h"
#include "launch/command_line.h"
#include "launch/drop_file.h"
#include "launch/log_file.h"
#include "session/run_door.h"
#include "terminal/fd_transport.h"
#include "terminal/signals.h"
#include "terminal/steady_clock.h"
#include "terminal/stream_host.h"
#include "terminal/terminal_mode.h"

namespace {

constexpr int kBadStart = 2;

int badStart(const std::string& why) {
  std::fprintf(stderr, "harrowmeldine: %s\n", why.c_str());
  return kBadStart;
}

int badStart(const std::string& why, hrmd::DoorLog& log) {
  log.note(hrmd::badStartText(why));
  return badStart(why);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hrmd;
  installSignalHandlers();

  CommandLine line;
  std::string error;
  if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line, error)) {
    return badStart(error);
  }
  if (line.help || line.version) {
    std::fputs((line.help ? helpText() : versionText()).c_str(), stdout);
    return 0;
  }
  // Everything the door opens from here on, the drop file and the log
  // included, is found from the database directory.
  if (!line.databaseDir.empty() && chdir(line.databaseDir.c_str()) != 0) {
    return badStart("cannot enter the database directory " + line.databaseDir + " (" +
                    std::strerror(errno) + ")");
  }
  StderrConsole console;
  LogFile logFile(line.logFile, getpid(),
                  {.complain = [&](std::string_view why) { console.writeLine(why); }});
  DoorLog& log = line.logFile.empty() ? noDoorLog() : logFile;

  DropFileValues drop;
  if (!line.dropFile.empty() && !readDropFile(line.dropFile, drop, error)) {
    return badStart(error, log);
  }
  const Connection connection = chooseConnection(line, drop, realDescriptorFacts());
  if (fcntl(connection.inFd, F_GETFD) < 0 || fcntl(connection.outFd, F_GETFD) < 0) {
    return badStart(connection.onStandardIo
                        ? std::string("standard input or output is not open")
                        : "-H " + std::to_string(connection.inFd) + ": no such open descriptor",
                    log);
  }

  StreamHostOptions options;
  options.values = resolveCallValues(line, drop);
  options.telnet = line.telnet;
  options.utf8 = line.utf8;
  options.stopRequested = stopRequested;
  options.local = line.local;
  options.idleLimitSeconds = 60.0 * line.idleLimitMinutes;

  RawTerminal terminal(connection.onStandardIo ? connection.inFd : -1);
  SteadyClock clock;
  FdTransport transport(connection.inFd, connection.outFd, clock, stopRequested);
  DoorSession session;
  StreamHost host(session, transport, clock, options);
  CallLog callLog(log, clock);
  callLog.started(line, options.values);
  try {
    return callLog.ended(runDoor(session, host, clock, console, log));
  } catch (const std::exception& failure) {
    terminal.restore();
    console.writeLine(std::string("harrowmeldine: ") + failure.what());
    log.note(failureText(failure.what()));
    return callLog.ended(CallEnd::kAborted);
  }
}
