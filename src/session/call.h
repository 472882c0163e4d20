// The objects of one call, made once when the call starts (the selection
// list, index buffer and whole-index list at their full size), and the
// call's state over them that every screen works on.
#pragma once

#include "browser/record_browser.h"
#include "door/call_state.h"
#include "door/door.h"
#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "search/selection_list.h"

namespace hrmd {

struct Call {
  explicit Call(Door& door) : state(door, database, indexBuffer, wholeIndex, selection, browser) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  NodeDatabase database;
  IndexBuffer indexBuffer;
  WholeIndex wholeIndex;
  SelectionList selection;
  RecordBrowser browser;
  CallState state;  // last: it refers to the members above
};

}  // namespace hrmd
