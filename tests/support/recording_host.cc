#include "support/recording_host.h"

#include "host/end_of_call.h"
#include "host/operation_failed.h"

namespace hrmd::testing {

void RecordingHost::queueKey(const std::string& key, double afterSeconds) {
  script_.push_back({key, afterSeconds});
}

void RecordingHost::queueKeys(const std::string& keys) {
  for (char c : keys) queueKey(std::string(1, c));
}

void RecordingHost::startSession() {
  session_.callerName = callerName;
  session_.bbsName = bbsName;
  session_.sysopFirstName = sysopFirstName;
  session_.sysopLastName = sysopLastName;
  session_.minutesLeft = minutesLeft;
  session_.hostReady = 1;
  record("startSession");
}

void RecordingHost::record(const std::string& name, int count) {
  if (failTimes_ > 0 && name != "startSession") {
    --failTimes_;
    throw OperationFailed(failNumber_, failPrepared_);
  }
  HostOp op;
  op.name = name;
  op.text = session_.outputText;
  op.colour = session_.colour;
  op.centred = session_.centreNext != 0;
  op.alert = session_.alertNext != 0;
  op.count = count;
  ops_.push_back(op);
  session_.outputText.clear();
  session_.centreNext = 0;
  session_.alertNext = 0;
}

bool RecordingHost::takeKey(std::string& key) {
  if (script_.empty()) return false;
  if (lastTaken_ < 0) lastTaken_ = clock_.now();
  if (clock_.now() - lastTaken_ < script_.front().after) return false;
  key = script_.front().key;
  script_.pop_front();
  lastTaken_ = clock_.now();
  return true;
}

double RecordingHost::nextKeyDue() {
  if (script_.empty()) return std::numeric_limits<double>::infinity();
  if (lastTaken_ < 0) lastTaken_ = clock_.now();
  return lastTaken_ + script_.front().after;
}

bool RecordingHost::pollForScriptedKey(std::string& key) {
  if (takeKey(key)) return true;
  const double due = nextKeyDue();
  if (due > wakeTime_) {
    if (wakeTime_ == std::numeric_limits<double>::infinity()) throw EndOfCall{outOfKeys};
    clock_.waitUntil(wakeTime_);
    return false;
  }
  clock_.waitUntil(wakeTime_, due);
  return takeKey(key);
}

std::string RecordingHost::nextScriptedKey() {
  std::string key;
  while (!takeKey(key)) {
    if (script_.empty()) throw EndOfCall{outOfKeys};
    clock_.waitUntil(nextKeyDue());
  }
  return key;
}

void RecordingHost::waitForKey() {
  session_.keyText.clear();
  const std::string key = nextScriptedKey();
  session_.keyText = key;
  ops_.push_back({"waitForKey", key});
}

void RecordingHost::pollKey() {
  std::string key;
  session_.keyText = pollForScriptedKey(key) ? key : "";
}

void RecordingHost::pollLineKey() {
  std::string key;
  if (!pollForScriptedKey(key)) {
    session_.keyText.clear();
    return;
  }
  session_.keyText = key;
  if (key == "\b" || key == "\x7f") {
    if (!session_.lineText.empty()) {
      session_.lineText.pop_back();
      ops_.push_back({"echo", "\b \b"});
    }
  } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && key[0] != 127) {
    session_.lineText += key;
    ops_.push_back({"echo", key});
  }
}

void RecordingHost::morePrompt() {
  const std::string key = nextScriptedKey();
  if (key == "n" || key == "N") {
    session_.lineText = "N";
  } else if (key == "c" || key == "C") {
    session_.lineText = "C";
  } else {
    session_.lineText = key;
  }
  ops_.push_back({"morePrompt", session_.lineText});
}

void RecordingHost::retryWait(double seconds) {
  HostOp op;
  op.name = "retryWait";
  op.count = static_cast<int>(seconds);
  ops_.push_back(op);
  clock_.sleepFor(seconds);
}

void RecordingHost::endSession() {
  ops_.push_back({"endSession", ""});
  throw EndOfCall{CallEnd::kReturnToBbs};
}

void RecordingHost::abortSession() {
  ops_.push_back({"abortSession", ""});
  throw EndOfCall{CallEnd::kAborted};
}

std::string RecordingHost::transcript() const {
  std::string out;
  for (const HostOp& op : ops_) {
    if (op.alert) out += "<BEL>";
    if (op.name == "write" || op.name == "echo") {
      out += op.text;
    } else if (op.name == "writeLine") {
      out += op.text + "\n";
    } else if (op.name == "writeLines") {
      out += op.text + std::string(op.count, '\n');
    } else if (op.name == "clearScreen") {
      out += "<CLS>";
    }
  }
  return out;
}

}  // namespace hrmd::testing
