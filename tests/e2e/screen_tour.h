// The scripted call that `make screenshots` takes pictures of: the main
// menu, a key menu, a record screen, the first help page and the good-bye,
// each with the bytes the door sent for it. screen_tour_test.cc checks that
// the call still reaches every screen.
#pragma once

#include <string>
#include <vector>

#include "support/scripted_caller.h"

namespace hrmd::testing {

// One step of the call: the keys typed, then the text the caller waits
// for. A step with a name is a screen to keep; the others only move on.
struct TourStep {
  const char* name;  // the picture's file name, without extension; "" for none
  const char* keys;
  const char* until;
};

inline constexpr char kTourCaller[] = "Demo Caller";
inline constexpr char kTourBbs[] = "The Harrow Demo BBS";

inline const std::vector<TourStep>& screenTour() {
  static const std::vector<TourStep> steps = {
      {"main-menu", "", "minutes remaining)"},
      {"key-menu", "E", "Press Choice (1 to 4)"},
      {"record", "1", "Another City)"},
      {"", "M", "minutes remaining)"},
      {"help", "H", "More? (Y)es, (N)o, (C)ontinuous"},
      {"", "N", "minutes remaining)"},
      {"", "J", "Press (Y) or (N)"},
      {"goodbye", "Y", "Returning to The Harrow Demo BBS"},
  };
  return steps;
}

// The call of the wide screenshot, over a wide build of the present-day
// list (data/present-day/NODELIST.233): a Net search for 1200 and its
// first board, then out.
inline const std::vector<TourStep>& wideScreenTour() {
  static const std::vector<TourStep> steps = {
      {"", "", "minutes remaining)"},
      {"", "A", "Press Choice (1 to 4)"},
      {"", "2", "(-----)"},
      {"record-wide", "1200\r", "Another Net)"},
      {"", "M", "minutes remaining)"},
      {"", "J", "Press (Y) or (N)"},
      {"", "Y", "Returning to The Harrow Demo BBS"},
  };
  return steps;
}

// The door at `door`, run locally in `databaseDirectory` as a sysop tries
// it by hand.
inline CallerStart tourCall(const std::string& door, const std::string& databaseDirectory) {
  CallerStart start;
  start.argv = {door,     "-L",      "--caller",  kTourCaller, "--bbs-name",
                kTourBbs, "--sysop", "Sam Sysop", "--minutes", "60"};
  start.directory = databaseDirectory;
  return start;
}

struct TourShot {
  std::string name;
  // Every byte since the screen was last cleared: what a terminal (or
  // ansilove) needs to draw the screen as the caller sees it.
  std::string bytes;
};

struct TourResult {
  std::vector<TourShot> shots;
  // Empty when every step was reached; otherwise what went wrong.
  std::string failure;
  int exitStatus = -1;
};

// Takes the call from start to good-bye; stops at the first step whose
// text does not come.
inline TourResult takeScreenTour(const CallerStart& start,
                                 const std::vector<TourStep>& steps = screenTour()) {
  TourResult result;
  ScriptedCaller caller(start);
  if (!caller.started()) {
    result.failure = "the door did not start";
    return result;
  }
  for (const TourStep& step : steps) {
    caller.send(step.keys);
    if (!caller.waitFor(step.until)) {
      result.failure = std::string("after \"") + step.keys + "\", no \"" + step.until +
                       "\"; the door sent:\n" + caller.pendingText();
      return result;
    }
    if (*step.name != '\0') result.shots.push_back({step.name, caller.screenBytes()});
  }
  result.exitStatus = caller.waitExit().value_or(-1);
  return result;
}

}  // namespace hrmd::testing
