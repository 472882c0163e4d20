// A door host for tests that records every operation with the output state
// it was given, and answers the door's polls from a script of keys. Empty
// polls advance the fake clock by a poll slice, so idle waits run to their
// end in microseconds.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/door_host.h"
#include "support/fake_clock.h"

namespace hrmd::testing {

struct HostOp {
  std::string name;  // "write", "writeLine", "writeLines", "clearScreen", ...
  std::string text;  // outputText as the host received it
  int colour = 0;
  bool centred = false;
  bool alert = false;
  int count = 0;  // writeLines' count; retryWait's seconds for "retryWait"

  bool operator==(const HostOp&) const = default;
};

// A recorded operation, for comparing with what the host recorded.
// The one-shot flags and writeLines' count are named where they are set:
//   op("writeLines", "?", 1).lineEnds(2), op("write", "Press (Y) or (N)", 2).centred()
struct ExpectedOp : HostOp {
  ExpectedOp centred() const {
    ExpectedOp o = *this;
    o.HostOp::centred = true;
    return o;
  }
  ExpectedOp alerted() const {
    ExpectedOp o = *this;
    o.alert = true;
    return o;
  }
  ExpectedOp lineEnds(int count) const {
    ExpectedOp o = *this;
    o.count = count;
    return o;
  }
};
inline ExpectedOp op(const std::string& name, const std::string& text, int colour) {
  ExpectedOp o;
  o.name = name;
  o.text = text;
  o.colour = colour;
  return o;
}

class RecordingHost : public DoorHost {
 public:
  RecordingHost(DoorSession& session, FakeClock& clock) : session_(session), clock_(clock) {}

  // Session values startSession fills in.
  std::string callerName = "Ann Caller";
  std::string bbsName = "Test BBS";
  std::string sysopFirstName = "Sam";
  std::string sysopLastName = "Sysop";
  int16_t minutesLeft = 45;

  // Queues a key, delivered `afterSeconds` of fake time after the previous
  // one was taken (0: at the next poll).
  void queueKey(const std::string& key, double afterSeconds = 0);
  void queueKeys(const std::string& keys);  // one key per character
  // How far the fake clock moves on a poll that finds no key.
  double pollSlice = 0.05;

  void startSession() override;
  void write() override { record("write"); }
  void writeLine() override { record("writeLine"); }
  void writeLines(int& count) override { record("writeLines", count); }
  void clearScreen() override { record("clearScreen"); }
  void waitForKey() override;
  void pollKey() override;
  void pollLineKey() override;
  void morePrompt() override;
  void retryWait(double& seconds) override;
  [[noreturn]] void endSession() override;
  [[noreturn]] void abortSession() override;

  DoorSession& session() { return session_; }
  const std::vector<HostOp>& ops() const { return ops_; }
  void clearOps() { ops_.clear(); }
  // The printed text as a plain transcript: each print's text, line ends as
  // "\n", a clear screen as "<CLS>", an alert as "<BEL>".
  std::string transcript() const;

  // A print that throws this failure number the next `times` times.
  void failPrints(int16_t errorNumber, int times) {
    failNumber_ = errorNumber;
    failTimes_ = times;
  }

 private:
  void record(const std::string& name, int count = 0);
  // Takes the next scripted key if it is due; false if none is.
  bool takeKey(std::string& key);

  struct Scripted {
    std::string key;
    double after;
  };
  DoorSession& session_;
  FakeClock& clock_;
  std::deque<Scripted> script_;
  double lastTaken_ = -1;
  std::vector<HostOp> ops_;
  int16_t failNumber_ = 0;
  int failTimes_ = 0;
};

}  // namespace hrmd::testing
