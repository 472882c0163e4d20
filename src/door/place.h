// A place in the screen loop: a screen to run next and its argument. Every
// screen draws, waits, and returns the next place, so a long call never
// nests deeper than one screen.
#pragma once

#include "nodedb/sort_key.h"

namespace hrmd {

struct Place {
  enum Kind {
    kMainMenu,
    kKeyMenu,      // the key's menu
    kSearchEntry,  // the key's search entry screen, empty entry
    kListAll,      // list-all for the key, then the browser
    kNoMatch,      // the no-match notice for the last search text, then the search entry
    kBrowse,       // enter the browser over the selection just built
    kResume,       // the browser's resume screen, then the current record again
    kGoodbye,      // the good-bye and the return to the BBS
  };
  Kind kind = kMainMenu;
  // The key of a key menu, search entry, list-all or no-match place; the
  // browser's places use the key of the selection they browse.
  SortKey key = SortKey::kNet;

  static Place mainMenu() { return {kMainMenu}; }
  static Place keyMenu(SortKey key) { return {kKeyMenu, key}; }
  static Place searchEntry(SortKey key) { return {kSearchEntry, key}; }
  static Place listAll(SortKey key) { return {kListAll, key}; }
  static Place noMatch(SortKey key) { return {kNoMatch, key}; }
  static Place browse() { return {kBrowse}; }
  static Place resume() { return {kResume}; }
  static Place goodbye() { return {kGoodbye}; }

  bool operator==(const Place&) const = default;
};

}  // namespace hrmd
