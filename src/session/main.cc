// The door's entry point: reads how the BBS started it, sets up the caller's
// connection and terminal, and runs the call.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "errors/console.h"
#include "launch/call_log.h"
#include "launch/call_setup.h"
#include "launch/command_line.h"
#include "launch/drop_file.h"
#include "launch/fatal_end_line.h"
#include "launch/log_file.h"
#include "nodedb/layout_choice.h"
#include "nodedb/node_database.h"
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
  StderrConsole console;
  // A relative log is taken from the directory the door was started in, as
  // the sysop wrote it in the run script; from the database directory it
  // would lie in a build that the next `quillbrn --install` removes with
  // its log.
  char started[4096];
  const std::string logPath =
      logPathFrom(line.logFile, getcwd(started, sizeof started) != nullptr ? started : "");
  // A log that fails is written no more, not even by a fatal signal.
  LogFile logFile(logPath, getpid(), {.complain = [&](std::string_view why) {
                    disarmFatalEndLine();
                    console.writeLine(why);
                  }});
  DoorLog& log = line.logFile.empty() ? noDoorLog() : logFile;
  // Everything the door opens from here on but the log, the drop file
  // included, is found from the database directory.
  if (!line.databaseDir.empty()) {
    if (chdir(line.databaseDir.c_str()) != 0) {
      const std::string why = "cannot enter the database directory " + line.databaseDir + " (" +
                              std::strerror(errno) + ")";
      // Noted in the log too, since a BBS often throws a door's standard
      // error away; only a log whose directory is unknown is left alone.
      return logPath.starts_with('/') ? badStart(why, log) : badStart(why);
    }
    followIntoDirectory(line.databaseDir);
  }

  // The database's files are read through the system's own calls, from the
  // directory entered. The data file is held from here on, so that the
  // build entered stays while the title shows and for the whole call, even
  // if rebuilds switch the directory's link to newer ones meanwhile.
  SystemDatabaseFiles files;
  NodeDatabase database(files);
  // The data file of the layout the build wrote (nodedb/layout_choice.h).
  database.holdDataFile(layoutInCurrentDirectory(files));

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
    return ended(runDoor(session, host, clock, console, database, log));
  } catch (const std::exception& failure) {
    terminal.restore();
    console.writeLine(std::string("harrowmeldine: ") + failure.what());
    log.note(failureText(failure.what()));
    return ended(CallEnd::kAborted);
  }
}
