// Everything the door keeps for the whole call beside the session block:
// the database, the one selection and index buffer, the current key, and
// where the exit question and the browser came from.
#pragma once

#include <string>

#include "browser/record_browser.h"
#include "door/door.h"
#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "search/selection_list.h"
#include "session/place.h"

namespace hrmd {

// Who asked the exit question: decides where a declined exit goes.
enum class ExitOrigin { kMainMenu, kBrowser };

struct DoorState {
  explicit DoorState(Door& door) : door(door) {}
  DoorState(const DoorState&) = delete;
  DoorState& operator=(const DoorState&) = delete;

  Door& door;
  DoorSession& session() { return door.session; }

  NodeDatabase database;
  IndexBuffer indexBuffer;
  WholeIndex wholeIndex;
  SelectionList selection;
  RecordBrowser browser;

  SortKey currentKey = SortKey::kNet;
  ExitOrigin exitOrigin = ExitOrigin::kMainMenu;
  // The text the last search compared, for the no-match notice.
  std::string searchText;
  // Where the browser's A command goes: the search entry or the key menu
  // that started the browse.
  Place browseOrigin;
};

}  // namespace hrmd
