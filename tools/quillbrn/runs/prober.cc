/*
 * Tries many telnet addresses at once on a single thread, with a fixed set of slots that each
 * carry one target at a time. Engine::run() fills the idle slots, waits for whichever socket or
 * deadline comes first, steps the busy slots and repeats until none is busy. Within a slot a
 * ConnectionAttempt makes the connection, then the slot takes over the socket and waits for a
 * first byte. Each result is stored at its target's index, so the order of finishing does not
 * matter.
 */
#include "quillbrn/runs/prober.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "net/connection_attempt.h"

namespace hrmd::quillbrn {

namespace {

ProbeResult resultOf(net::Outcome outcome) {
  switch (outcome) {
    case net::Outcome::kAnswered:
      return ProbeResult::kAnswered;
    case net::Outcome::kSilent:
      return ProbeResult::kSilent;
    case net::Outcome::kRefused:
      return ProbeResult::kRefused;
    case net::Outcome::kNoAnswer:
      return ProbeResult::kNoAnswer;
    case net::Outcome::kNameNotFound:
      return ProbeResult::kNameNotFound;
    // The rules forbade the address, which says nothing about the board, so it counts as not
    // tried.
    case net::Outcome::kNotAllowed:
      return ProbeResult::kNotTried;
  }
  return ProbeResult::kNotTried;
}

// One attempt at a time: connecting, then waiting for the first byte.
struct Slot {
  explicit Slot(ProbeNetwork& network, const net::AddressRules& rules)
      : attempt(network.resolver, network.connector, rules) {}
  net::ConnectionAttempt attempt;
  size_t target = 0;
  bool busy = false;
  int fd = -1;  // connected, waiting for the first byte
  double byteDeadline = 0;
  std::string reached;
  // An address of the name reached before that said nothing: the try is
  // silent at least, whatever the next addresses do.
  std::string silent;
};

// A slot is idle, connecting (busy, fd is -1) or waiting for a byte (busy, fd is set). Targets and
// network are held by reference and must outlive the engine, and run() serves once, since it moves
// the results out.
class Engine {
 public:
  Engine(const std::vector<ProbeTarget>& targets, ProbeNetwork& network,
         const net::AddressRules& rules, const ProbeLimits& limits)
      : targets_(targets), network_(network), limits_(limits), tries_(targets.size()) {
    // 3 targets with a limit of 50 make 3 slots; a limit of 0 or less still makes one.
    const size_t slots =
        std::min(targets.size(), static_cast<size_t>(std::max(1, limits.concurrency)));
    for (size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Slot>(network, rules));
    start_ = network.poller.now();
  }

  std::vector<ProbeTry> run() {
    for (;;) {
      for (auto& slot : slots_) {
        if (!slot->busy) startNext(*slot);
      }
      // A slot stays idle after startNext() only when the targets have run out, so no busy slot
      // means all are done. An empty target list has no slots and ends here at once.
      if (std::none_of(slots_.begin(), slots_.end(), [](const auto& s) { return s->busy; })) break;
      waitAndStep();
    }
    return std::move(tries_);
  }

 private:
  double now() { return network_.poller.now(); }

  void startNext(Slot& slot) {
    // An attempt can fail as soon as it starts; the slot then goes straight to the next target
    // instead of idling for a round.
    while (next_ < targets_.size()) {
      slot.target = next_++;
      slot.busy = true;
      const ProbeTarget& t = targets_[slot.target];
      slot.attempt.start(t.host, t.port, limits_.connectSeconds, now());
      if (!settle(slot)) return;
    }
  }

  // Moves a slot on from a state its attempt reached; true when the slot
  // is free again.
  bool settle(Slot& slot) {
    using State = net::ConnectionAttempt::State;
    if (slot.fd >= 0) return false;
    if (slot.attempt.state() == State::kFailed) {
      // An earlier address of this name did connect, so the try is reported as silent there, not
      // as this last address's failure.
      if (!slot.silent.empty()) {
        finish(slot, ProbeResult::kSilent, slot.silent);
      } else {
        finish(slot, resultOf(slot.attempt.failure()), slot.attempt.detail());
      }
      return true;
    }
    if (slot.attempt.state() == State::kConnected) {
      slot.reached = slot.attempt.address().textWithPort(targets_[slot.target].port);
      // The socket now belongs to the slot, and readFirstByte() closes it.
      slot.fd = slot.attempt.takeSocket();
      slot.byteDeadline = now() + limits_.firstByteSeconds;
    }
    return false;
  }

  void finish(Slot& slot, ProbeResult result, std::string detail) {
    // The time is when the try ended, counted from the start of the run; the results file derives
    // its dates from it.
    tries_[slot.target] = {result, std::move(detail), now() - start_};
    slot.busy = false;
    slot.silent.clear();
  }

  // The board's first bytes, or their end: any byte is an answer; the end
  // of the stream or an error before one is silence. Nothing is sent.
  void readFirstByte(Slot& slot, short revents) {
    // Even past the deadline, bytes that have already arrived are read below and count as an
    // answer.
    bool ended = now() >= slot.byteDeadline;
    ProbeResult result = ProbeResult::kSilent;
    if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char bytes[64];
      const ssize_t n = ::read(slot.fd, bytes, sizeof bytes);
      if (n > 0) {
        result = ProbeResult::kAnswered;
        // EAGAIN, EWOULDBLOCK and EINTR mean only that nothing could be read yet, so the slot
        // keeps waiting until its deadline.
        ended = true;
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        ended = true;
      }
    }
    if (!ended) return;
    network_.connector.close(slot.fd);
    slot.fd = -1;
    // A silent address is not yet the name's answer: every address the
    // name gives is tried in turn until one answers.
    if (result == ProbeResult::kSilent && slot.attempt.tryAnother(limits_.connectSeconds, now())) {
      // The first silent address is remembered. If the next one refuses, the try ends as silent at
      // the first; if it answers, the try is answered there.
      if (slot.silent.empty()) slot.silent = slot.reached;
      settle(slot);
      return;
    }
    if (result == ProbeResult::kSilent && !slot.silent.empty()) slot.reached = slot.silent;
    finish(slot, result, slot.reached);
  }

  void waitAndStep() {
    std::vector<net::Watch> watches;
    network_.resolver.watches(watches);
    std::optional<double> deadline = network_.resolver.deadline(now());
    // Keeps the earliest of the resolver's and the slots' deadlines, so the wait does not run past
    // any of them.
    auto sooner = [&](double t) { deadline = deadline ? std::min(*deadline, t) : t; };
    for (const auto& slot : slots_) {
      if (!slot->busy) continue;
      if (slot->fd >= 0) {
        watches.push_back({slot->fd, POLLIN});
        sooner(slot->byteDeadline);
      } else {
        if (const std::optional<net::Watch> w = slot->attempt.watch()) watches.push_back(*w);
        if (const std::optional<double> d = slot->attempt.deadline()) sooner(*d);
      }
    }
    std::vector<pollfd> fds;
    fds.reserve(watches.size());
    for (const net::Watch& w : watches) fds.push_back({w.fd, w.events, 0});
    network_.poller.wait(fds, deadline.value_or(now()));
    // The resolver goes first, so that a name it has just resolved can be used by the steps below
    // in the same round.
    network_.resolver.process(fds);
    for (const auto& slot : slots_) {
      if (!slot->busy) continue;
      if (slot->fd >= 0) {
        readFirstByte(*slot, net::eventsOf(fds, slot->fd));
        continue;
      }
      const std::optional<net::Watch> w = slot->attempt.watch();
      // An attempt with no descriptor to watch is stepped as well, with no events, so that its
      // deadline is still noticed.
      slot->attempt.step(w ? net::eventsOf(fds, w->fd) : 0, now());
      settle(*slot);
    }
  }

  const std::vector<ProbeTarget>& targets_;
  ProbeNetwork& network_;
  ProbeLimits limits_;
  std::vector<ProbeTry> tries_;
  std::vector<std::unique_ptr<Slot>> slots_;
  size_t next_ = 0;
  double start_ = 0;
};

}  // namespace

// Blocks until every target has its result, and returns one try per target in the same order.
std::vector<ProbeTry> probeAll(const std::vector<ProbeTarget>& targets, ProbeNetwork& network,
                               const net::AddressRules& rules, const ProbeLimits& limits) {
  return Engine(targets, network, rules, limits).run();
}

}  // namespace hrmd::quillbrn
