// A long call: thousands of trips between the menus, the searches and the
// browser. Every screen returns its next place, so the stack stays one
// screen deep however long the call; and a trip allocates nothing that the
// next one does not give back.
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "search/test_database.h"
#include "support/door_fixture.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

const std::vector<TestNode> kBoards(kFiveBoards.begin(), kFiveBoards.begin() + 4);

// One trip: the CITY menu, a search browsed forwards and back, a search
// without matches, list-all browsed round its end, the colour toggled
// twice inside the browser, and back to the main menu.
const char* const kTripKeys[] = {
    "E",  "2",  "d", "a", "l", "\r", "N", "P", "A",  // search, browse, back to the entry
    "z",  "\r", " ",                                 // no match, any key, the entry again
    "\r", "1",  "P", "N", "C", "c",  "a",            // the menu, list-all, browse, back
    "4",                                             // the main menu
};

struct LongCall {
  ScratchDirectory dir;
  DoorFixture f;
  int tripsDone = 0;
  int placesRun = 0;
  size_t heapAfterWarmUp = 0;
  size_t heapAtEnd = 0;

  // Runs places the way the screen loop does until the trip is back at the
  // main menu.
  void trip() {
    for (const char* key : kTripKeys) f.host.queueKey(key);
    Place place = Place::mainMenu();
    do {
      place = f.run(place);
      ++placesRun;
    } while (place.kind != Place::kMainMenu);
    f.host.clearOps();
    ++tripsDone;
  }

  void run(int trips, int warmUp) {
    writeTestDatabase(kBoards);
    f.openDatabase();
    for (int n = 0; n < trips; ++n) {
      trip();
      if (n + 1 == warmUp) heapAfterWarmUp = mallinfo2().uordblks;
    }
    heapAtEnd = mallinfo2().uordblks;
  }
};

void* runLongCall(void* call) {
  static_cast<LongCall*>(call)->run(10000, 200);
  return nullptr;
}

TEST(LongCall, TenThousandTripsOnASmallStackWithFlatMemory) {
  LongCall call;
  // A quarter of a megabyte of stack: a trip that nested even a few dozen
  // bytes deeper than the one before would run out of it long before the
  // last trip.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, &runLongCall, &call), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);

  EXPECT_EQ(call.tripsDone, 10000);
  // Main menu, key menu, entry, browse, entry, no match, entry, key menu,
  // list-all, browse, resume, resume, key menu: thirteen places a trip.
  EXPECT_EQ(call.placesRun, 13 * 10000);
  EXPECT_EQ(call.f.session.colourOn, 1);
  // What the heap holds after the warm-up trips is all it ever holds.
  EXPECT_LE(call.heapAtEnd, call.heapAfterWarmUp + 4096)
      << call.heapAfterWarmUp << " -> " << call.heapAtEnd;
}

}  // namespace
}  // namespace hrmd::testing
