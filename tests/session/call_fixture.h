// One call's door over a recording host and a fake clock, with the session
// values a BBS would have filled in, for the screens of the way out.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "door/end_of_call.h"
#include "session/door_state.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"
#include "support/recording_host.h"

namespace hrmd::testing {

struct CallFixture {
  CallFixture() : host(session, clock), door(session, host, clock, console), state(door) {
    session.programName = "Harrowmeldine";
    session.versionText = "5.2";
    session.callerName = "Ann Caller";
    session.bbsName = "Test BBS";
    session.sysopFirstName = "Sam";
    session.sysopLastName = "Sysop";
    session.minutesLeft = 45;
    session.hostReady = 1;
  }

  // Runs `step` and returns why the call ended; fails the test if it did
  // not end.
  template <typename Step>
  CallEnd endOf(Step&& step) {
    try {
      step();
    } catch (const EndOfCall& end) {
      return end.reason;
    }
    ADD_FAILURE() << "the call did not end";
    return CallEnd::kHungUp;
  }

  // Alerts heard without text (the idle warnings).
  int bareAlerts() const {
    int n = 0;
    for (const HostOp& op : host.ops()) n += op.alert && op.text.empty() ? 1 : 0;
    return n;
  }
  std::vector<std::string> textsOf(const std::string& name) const {
    std::vector<std::string> texts;
    for (const HostOp& op : host.ops()) {
      if (op.name == name) texts.push_back(op.text);
    }
    return texts;
  }
  int indexOf(const std::string& name, const std::string& text) const {
    const std::vector<HostOp>& ops = host.ops();
    for (size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].name == name && ops[i].text == text) return static_cast<int>(i);
    }
    return -1;
  }

  DoorSession session;
  FakeClock clock;
  RecordingHost host;
  RecordingConsole console;
  Door door;
  DoorState state;
};

inline HostOp op(const std::string& name, const std::string& text, int colour, bool centred = false,
                 bool alert = false, int count = 0) {
  HostOp o;
  o.name = name;
  o.text = text;
  o.colour = colour;
  o.centred = centred;
  o.alert = alert;
  o.count = count;
  return o;
}

}  // namespace hrmd::testing
