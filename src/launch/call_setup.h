// How the door's start gathers the call: the session values from the drop
// file, the command line and the defaults, and the descriptors of the
// caller's connection.
#pragma once

#include <functional>
#include <string>

#include "host/call_values.h"
#include "launch/command_line.h"
#include "launch/drop_file.h"

namespace hrmd {

// The values nothing else gives.
inline constexpr const char* kDefaultBbsName = "the BBS";
inline constexpr const char* kDefaultSysop = "The Sysop";
inline constexpr const char* kDefaultCaller = "Local Caller";
inline constexpr int16_t kDefaultMinutes = 60;

// Each value from the drop file, else from its option, else the default.
// Option texts lose their control characters like drop-file texts.
CallValues resolveCallValues(const CommandLine& line, const DropFileValues& drop);

struct Connection {
  int inFd = 0;
  int outFd = 1;
  bool onStandardIo = true;  // the caller's terminal may be standard input
};

// What the system says about a descriptor (behind a function for tests).
struct DescriptorFacts {
  std::function<bool(int)> isTerminal;
  std::function<bool(int)> isOpenSocket;
  std::function<bool(int)> isOpen;
  // Whether two descriptors lead to the same open file: one terminal, pipe
  // or socket (or the same file).
  std::function<bool(int, int)> sameFile;
};
DescriptorFacts realDescriptorFacts();

// -H always wins. DOOR32.SYS's socket is used only when standard input is
// not a terminal and the descriptor is an open socket: BBSes write one even
// when they relay the caller through a terminal on standard input, and a
// door that read the socket then would fight the BBS for every key. Local
// mode (-L) is the sysop's own terminal, so it never uses that socket.
// Otherwise standard input and output.
Connection chooseConnection(const CommandLine& line, const DropFileValues& drop,
                            const DescriptorFacts& facts);

// The connection the door will most likely have, for what it must decide
// before the drop file is read: the socket of -H, else standard input and
// output.
Connection presumedConnection(const CommandLine& line);

// Whether standard error is the caller's own screen: the same terminal,
// pipe or socket as the connection, outside local mode. A BBS that hands
// the door one pseudo-terminal for all three (WWIV's STDIO mode) shows the
// caller whatever the door writes there, the sysop's paths too; the door
// then writes nothing there.
bool standardErrorReachesCaller(const CommandLine& line, const Connection& connection,
                                const DescriptorFacts& facts);

// What the door saw when the connection's input was at its end before the
// first key, and, when the drop file named a socket the door could not use,
// why not and what to do, for the log and the sysop:
//   standard input is at its end before the first key; DOOR32.SYS line 2
//   names socket 5, which is not open: give -H and the socket the BBS hands
//   over, or use the BBS's standard I/O mode
// (one line), or "socket 5 (-H) is at its end before the first key".
std::string noCallerText(const CommandLine& line, const DropFileValues& drop,
                         const Connection& connection, const DescriptorFacts& facts);

}  // namespace hrmd
