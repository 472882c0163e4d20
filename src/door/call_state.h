// Everything the door keeps for the whole call beside the session block:
// the database, the one selection and index buffer, the browser's state,
// the current key, and where the browser's A command goes back to.
#pragma once

#include <string>

#include "door/door.h"
#include "door/place.h"

namespace hrmd {

// The call's objects of the layers above; the session owns them for the
// call (session/call.h) and the screens reach them through here.
class NodeDatabase;
class IndexBuffer;
struct WholeIndex;
class SelectionList;
struct RecordBrowser;

struct CallState {
  CallState(Door& callDoor, NodeDatabase& callDatabase, IndexBuffer& callIndexBuffer,
            WholeIndex& callWholeIndex, SelectionList& callSelection, RecordBrowser& callBrowser)
      : door(callDoor),
        database(callDatabase),
        indexBuffer(callIndexBuffer),
        wholeIndex(callWholeIndex),
        selection(callSelection),
        browser(callBrowser) {}
  CallState(const CallState&) = delete;
  CallState& operator=(const CallState&) = delete;

  Door& door;
  NodeDatabase& database;
  IndexBuffer& indexBuffer;
  WholeIndex& wholeIndex;
  SelectionList& selection;
  RecordBrowser& browser;  // the browser's state: the record on screen

  // Set by the key menu, the search entry and list-all; read by the banner,
  // the entry template, the selection summary and the record screen.
  SortKey currentKey{1};
  // The text the last search compared, for the no-match notice.
  std::string searchText;
  // Where the browser's A command goes: the search entry or the key menu
  // that started the browse.
  Place browseOrigin;
};

}  // namespace hrmd
