#include "gateway/telnet_gateway.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

#include "browser/record_palette.h"
#include "door/line_routines.h"
#include "gateway/board_telnet.h"
#include "gateway/fixed_buffer.h"
#include "host/end_of_call.h"
#include "idle/idle_timer.h"
#include "net/connection_attempt.h"
#include "net/outcome.h"

namespace hrmd {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// The notices of a call that ended without the caller's asking, as the
// browser's wrap notices.
constexpr int kNoticeColour = 4;
// A byte of the board's grows to at most this many on the caller's stream
// (code page 437 as UTF-8).
constexpr size_t kWorstTranslation = 3;

bool passing(int err) {
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

bool isWayBack(const std::string& key) {
  return key.size() == 1 && key[0] == TelnetGateway::kWayBack;
}

GatewayEnd endFor(CallEnd reason) {
  switch (reason) {
    case CallEnd::kTimeUp:
      return GatewayEnd::kTimeUp;
    case CallEnd::kIdleTimeOut:
      return GatewayEnd::kIdle;
    case CallEnd::kAborted:
      return GatewayEnd::kFailure;
    case CallEnd::kHungUp:
    case CallEnd::kReturnToBbs:
      break;
  }
  return GatewayEnd::kCallerHungUp;
}

}  // namespace

// One gateway call: the board's socket once connected (closed with the
// call), the two directions' buffers, and the figures for the log.
struct TelnetGateway::Call : BoardTelnet::Sink {
  Call(CallerSide& callerSide, net::Connector& callConnector)
      : caller(callerSide),
        connector(callConnector),
        forCaller(kBufferBytes),
        forBoard(kBufferBytes) {
    translated.reserve(kBoardReadBytes * kWorstTranslation);
  }
  ~Call() override {
    if (fd >= 0) connector.close(fd);
  }

  void toCaller(std::string_view bytes) override {
    translated.clear();
    caller.translate(bytes, translated);
    forCaller.append(translated);
  }
  void toBoard(std::string_view bytes) override { forBoard.append(bytes); }

  CallerSide& caller;
  net::Connector& connector;
  std::string host;
  int port = 0;
  int fd = -1;
  net::Outcome outcome = net::Outcome::kNoAnswer;
  std::string why;  // for the log, when not connected
  double start = 0;
  GatewayFigures figures;
  FixedBuffer forCaller;  // the board's data, as the caller's stream takes it
  FixedBuffer forBoard;   // the caller's keys and the answers, escaped
  std::string translated;
};

void TelnetGateway::callBoard(Door& door, const std::string& address, int recordNumber) {
  Call call(caller_, connector_);
  call.start = poller_.now();
  door.log.note(gatewayStartText(recordNumber, address));
  const auto noteEnd = [&](GatewayEnd end) {
    call.figures.seconds = poller_.now() - call.start;
    door.log.note(gatewayEndText(recordNumber, end, call.figures, call.why));
  };
  GatewayEnd end = GatewayEnd::kFailure;
  try {
    // The prompt line is ended, and one empty line follows.
    printParagraph(door);
    printLine(door, kTextColour, "Calling " + address + " ...");
    printLine(door, kTextColour, "Press Ctrl-] to give up.");
    door.guarded([&] { door.host.flush(); });
    if (!splitTelnetAddress(address, call.host, call.port)) {
      call.outcome = net::Outcome::kNotAllowed;
      call.why = "not allowed (" + address + " is no telnet address)";
      end = GatewayEnd::kNotConnected;
    } else if (const std::optional<GatewayEnd> failed = connect(call)) {
      end = *failed;
    } else {
      printParagraph(door, kTextColour, "Connected. Press Ctrl-] to come back here.");
      door.guarded([&] { door.host.flush(); });
      caller_.relayBegins();
      end = relay(call);
      caller_.relayEnded();
    }
  } catch (const EndOfCall& ended) {
    noteEnd(endFor(ended.reason));
    throw;
  } catch (...) {
    noteEnd(GatewayEnd::kFailure);
    throw;
  }
  noteEnd(end);

  std::string notice;
  switch (end) {
    case GatewayEnd::kCallerBack:
    case GatewayEnd::kGaveUp:
      return;  // straight back to the record
    case GatewayEnd::kNotConnected:
      notice = "Not connected: " + std::string(net::outcomeName(call.outcome)) + ".";
      break;
    case GatewayEnd::kBoardHungUp:
      notice = "The board hung up.";
      break;
    case GatewayEnd::kBoardGarbled:
      notice = "The door hung up: the board sent compressed data.";
      break;
    case GatewayEnd::kGatewayTime:
      notice = "The gateway call reached its time limit.";
      break;
    case GatewayEnd::kCallerHungUp:
    case GatewayEnd::kTimeUp:
    case GatewayEnd::kIdle:
    case GatewayEnd::kFailure:
      return;  // never here: those end the door
  }
  // After the board's bytes the cursor may be anywhere: a line of its own.
  if (end != GatewayEnd::kNotConnected) printLine(door, kSameColour, "");
  printLine(door, kNoticeColour, notice + " Press a key to go back.");
  door.waitForKey();
}

std::optional<GatewayEnd> TelnetGateway::connect(Call& call) {
  if (!settings_.portAllowed(call.port)) {
    call.outcome = net::Outcome::kNotAllowed;
    call.why = "not allowed (port " + std::to_string(call.port) + " is not among those allowed)";
    return GatewayEnd::kNotConnected;
  }
  net::ConnectionAttempt attempt(resolver_, connector_, settings_.rules);
  attempt.start(call.host, call.port, settings_.connectSeconds, poller_.now());
  bool gaveUp = false;
  // Keys typed while calling are not the board's: only Ctrl-] counts.
  const auto take = [&](const std::string& key) { gaveUp = gaveUp || isWayBack(key); };
  std::vector<net::Watch> watches;
  std::vector<pollfd> fds;
  while (!attempt.ended()) {
    watches.clear();
    resolver_.watches(watches);
    const std::optional<net::Watch> own = attempt.watch();
    fds.clear();
    fds.push_back({caller_.inputDescriptor(), POLLIN, 0});
    for (const net::Watch& w : watches) fds.push_back({w.fd, w.events, 0});
    if (own) fds.push_back({own->fd, own->events, 0});
    const double now = poller_.now();
    double deadline =
        std::min({attempt.deadline().value_or(now), caller_.keysDue(), caller_.timeEnds()});
    if (const std::optional<double> resolving = resolver_.deadline(now)) {
      deadline = std::min(deadline, *resolving);
    }
    poller_.wait(fds, deadline);
    caller_.readKeys(take);
    if (gaveUp) return GatewayEnd::kGaveUp;
    resolver_.process(fds);
    attempt.step(own ? fds.back().revents : 0, poller_.now());
  }
  if (attempt.state() == net::ConnectionAttempt::State::kFailed) {
    call.outcome = attempt.failure();
    call.why = std::string(net::outcomeName(call.outcome)) + " (" + attempt.detail() + ")";
    return GatewayEnd::kNotConnected;
  }
  call.fd = attempt.takeSocket();
  call.figures.reached = attempt.address().textWithPort(call.port);
  return std::nullopt;
}

// One wait per round for all four ends (the caller's keys, room to send
// to the caller, the board's bytes, room to send to the board) until the
// earliest deadline: the gateway's limit, the idle time, a lone ESC's wait,
// the end of the caller's time. The board is read only into room that
// holds what the read can make in both directions.
GatewayEnd TelnetGateway::relay(Call& call) {
  BoardTelnet telnet(call, caller_.columns(), caller_.rows());
  const double gatewayEnds = settings_.minutes > 0 ? call.start + 60.0 * settings_.minutes : kNever;
  double lastTraffic = poller_.now();
  bool back = false;
  std::optional<GatewayEnd> boardEnded;
  const auto take = [&](const std::string& key) {
    if (back || isWayBack(key)) {
      back = true;
      return;
    }
    // A key the board has no room for is dropped, as a full type-ahead
    // drops one: a caller's flood costs no memory.
    if (!boardEnded && call.forBoard.room() >= 2 * key.size()) telnet.send(key);
  };
  std::vector<pollfd> fds(3);
  char chunk[kBoardReadBytes];
  for (;;) {
    // What the board sent before it hung up reaches the caller first.
    if (boardEnded && call.forCaller.empty()) return *boardEnded;
    const double now = poller_.now();
    if (now >= gatewayEnds) return GatewayEnd::kGatewayTime;
    const double idleEnds = lastTraffic + kIdleTimeOutSeconds;
    if (now > idleEnds) throw EndOfCall{CallEnd::kIdleTimeOut};

    const size_t boardRoom = call.forBoard.room();
    const size_t readable =
        boardEnded ? 0
                   : std::min({kBoardReadBytes, call.forCaller.room() / kWorstTranslation,
                               boardRoom >= BoardTelnet::answerRoom(1)
                                   ? (boardRoom - BoardTelnet::answerRoom(0)) / 4
                                   : 0});
    const short boardEvents = static_cast<short>(
        (readable > 0 ? POLLIN : 0) | (!boardEnded && !call.forBoard.empty() ? POLLOUT : 0));
    fds[0] = {caller_.inputDescriptor(), POLLIN, 0};
    fds[1] = {call.forCaller.empty() ? -1 : caller_.outputDescriptor(), POLLOUT, 0};
    fds[2] = {boardEvents != 0 ? call.fd : -1, boardEvents, 0};
    poller_.wait(fds, std::min({gatewayEnds, idleEnds + IdleTimer::kPastLimit, caller_.keysDue(),
                                caller_.timeEnds()}));

    caller_.readKeys(take);
    if (back) return GatewayEnd::kCallerBack;
    if (readable > 0 && (fds[2].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::recv(call.fd, chunk, readable, MSG_DONTWAIT);
      if (n > 0) {
        call.figures.fromBoard += static_cast<uint64_t>(n);
        lastTraffic = poller_.now();
        telnet.received(std::string_view(chunk, static_cast<size_t>(n)));
        if (telnet.garbled()) boardEnded = GatewayEnd::kBoardGarbled;
      } else if (n == 0 || !passing(errno)) {
        boardEnded = GatewayEnd::kBoardHungUp;
      }
    }
    // What this round read goes on in the same round, without a wait for
    // room first: a key's echo crosses the door in one wake-up each way.
    // A send that finds no room takes nothing, and the next wait is for room.
    if (!call.forCaller.empty()) {
      const size_t sent = caller_.sendSome(call.forCaller.view());
      call.forCaller.consume(sent);
      if (sent > 0) lastTraffic = poller_.now();
    }
    if (!boardEnded && !call.forBoard.empty()) {
      const std::string_view bytes = call.forBoard.view();
      const ssize_t n = ::send(call.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        call.forBoard.consume(static_cast<size_t>(n));
        call.figures.toBoard += static_cast<uint64_t>(n);
        lastTraffic = poller_.now();
      } else if (n < 0 && !passing(errno)) {
        boardEnded = GatewayEnd::kBoardHungUp;
      }
    }
  }
}

}  // namespace hrmd
