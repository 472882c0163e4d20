// A door host for tests that records every operation with the output state
// it was given, and answers the door's polls from a script of keys. A poll
// with no key due jumps the fake clock to the wake time the door gave or to
// the next key's time, whichever is first, as the real host sleeps until
// then; so idle waits run to their end in a handful of polls.
#pragma once

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "host/door_host.h"
#include "host/end_of_call.h"
#include "host/operation_failed.h"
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
  ExpectedOp lineEnds(int lines) const {
    ExpectedOp o = *this;
    o.count = lines;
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
  // What a wait does when the script has no key left: a poll with no wake
  // time ahead, waitForKey and morePrompt end the call this way.
  CallEnd outOfKeys = CallEnd::kHungUp;

  void startSession() override;
  void write() override { record("write"); }
  void writeLine() override { record("writeLine"); }
  void writeLines(int count) override { record("writeLines", count); }
  void clearScreen() override { record("clearScreen"); }
  void waitForKey() override;
  void pollKey() override;
  void pollLineKey() override;
  void morePrompt() override;
  void retryWait(double seconds) override;
  void wakeBy(double moment) override { wakeTime_ = moment; }
  void pause(double seconds) override { clock_.sleepFor(seconds); }
  [[noreturn]] void endSession() override;
  [[noreturn]] void abortSession() override;

  DoorSession& session() { return session_; }
  const std::vector<HostOp>& ops() const { return ops_; }
  void clearOps() { ops_.clear(); }
  // The printed text as a plain transcript: each print's text, line ends as
  // "\n", a clear screen as "<CLS>", an alert as "<BEL>".
  std::string transcript() const;

  // A print that throws this failure number the next `times` times, as an
  // operation prepared as `prepared` says (for nothing, unless given).
  void failPrints(int16_t errorNumber, int times, Prepared prepared = {}) {
    failNumber_ = errorNumber;
    failTimes_ = times;
    failPrepared_ = prepared;
  }

 private:
  void record(const std::string& name, int count = 0);
  // Takes the next scripted key if it is due; false if none is.
  bool takeKey(std::string& key);
  // One poll's key: a key due at once, else one due by the wake time (the
  // clock jumps to it), else none (the clock jumps to the wake time).
  bool pollForScriptedKey(std::string& key);
  // The key a waiting operation gets, the clock moved to its time.
  std::string nextScriptedKey();
  // When the next scripted key is due; infinity when none is left.
  double nextKeyDue();

  struct Scripted {
    std::string key;
    double after;
  };
  DoorSession& session_;
  FakeClock& clock_;
  std::deque<Scripted> script_;
  double lastTaken_ = -1;
  double wakeTime_ = -std::numeric_limits<double>::infinity();
  std::vector<HostOp> ops_;
  int16_t failNumber_ = 0;
  int failTimes_ = 0;
  Prepared failPrepared_;
};

}  // namespace hrmd::testing
