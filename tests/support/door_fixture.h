// A whole door for screen tests: the session with the values a BBS would
// have filled in, a recording host over a fake clock, the door context and
// the call's objects, with the database of the current directory opened on
// request.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "host/end_of_call.h"
#include "session/call.h"
#include "session/screen_loop.h"
#include "support/failing_files.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"
#include "support/recording_host.h"

namespace hrmd::testing {

struct DoorFixture {
  DoorFixture() : host(session, clock), door(session, host, clock, console), call(door, database) {
    session.programName = "Harrowmeldine";
    session.versionText = "5.2";
    host.startSession();
    host.clearOps();
    // Room for a classic database's selection, as the door's first search
    // makes it, so that a test can fill the selection by hand.
    call.search.selection.records.setCapacity(kClassicLayout.recordCapacity);
  }

  // Opens the classic database of the current directory.
  void openDatabase() { call.database.openNodeDatabase(kClassicLayout); }

  // Runs one place the way the screen loop does.
  Place run(const Place& place) { return runPlace(call, place); }

  // The selection the last list-all or search made, and the browser over it.
  Selection& selection() { return call.search.selection; }
  RecordBrowser& browser() { return call.browser; }

  // Runs `place`; the reason the call ended, or nothing when it returned.
  bool endsWith(const Place& place, CallEnd reason) {
    try {
      run(place);
    } catch (const EndOfCall& end) {
      return end.reason == reason;
    }
    return false;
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

  // The transcript's lines ("\n" splits; the open last line included).
  std::vector<std::string> lines() const {
    std::vector<std::string> out(1);
    for (char c : host.transcript()) {
      if (c == '\n') {
        out.emplace_back();
      } else {
        out.back() += c;
      }
    }
    return out;
  }

  // The prints (write, writeLine, writeLines) recorded, in order.
  std::vector<HostOp> prints() const {
    std::vector<HostOp> out;
    for (const HostOp& op : host.ops()) {
      if (op.name == "write" || op.name == "writeLine" || op.name == "writeLines") {
        out.push_back(op);
      }
    }
    return out;
  }

  // The first print whose text is `text`; a failed expectation if none.
  HostOp printOf(const std::string& text) const {
    for (const HostOp& op : prints()) {
      if (op.text == text) return op;
    }
    ADD_FAILURE() << "no print of \"" << text << "\"";
    return {};
  }

  int alerts() const {
    int n = 0;
    for (const HostOp& op : host.ops()) n += op.alert ? 1 : 0;
    return n;
  }
  // Alerts heard without text (the idle warnings).
  int bareAlerts() const {
    int n = 0;
    for (const HostOp& op : host.ops()) n += op.alert && op.text.empty() ? 1 : 0;
    return n;
  }

  // The texts of the operations called `name`, in order.
  std::vector<std::string> textsOf(const std::string& name) const {
    std::vector<std::string> texts;
    for (const HostOp& op : host.ops()) {
      if (op.name == name) texts.push_back(op.text);
    }
    return texts;
  }
  // Where the first operation `name` with `text` is among the operations;
  // -1 if none is.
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
  TestDatabase database;  // its `disk` fails the calls a test chooses
  Call call;
};

}  // namespace hrmd::testing
