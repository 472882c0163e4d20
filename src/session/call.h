// One call: the door and the objects the screens work on, made once when
// the call starts (the selection list, index buffer and whole-index list at
// their full size).
#pragma once

#include "browser/record_browser.h"
#include "door/door.h"
#include "nodedb/node_database.h"
#include "nodedb/probe_results.h"
#include "search/search_state.h"

namespace hrmd {

struct Call {
  Call(Door& callDoor, NodeDatabase& callDatabase)
      : door(callDoor), database(callDatabase), probeResults(callDatabase.files()) {
    browser.probeResults = &probeResults;
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  Door& door;
  NodeDatabase& database;     // made by whoever runs the call, with the files it reads
  ProbeResults probeResults;  // opened with the database, for the whole call
  SearchState search;
  RecordBrowser browser;
};

}  // namespace hrmd
