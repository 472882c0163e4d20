// The door host: the party that owns the caller's terminal, the session
// values and the way back to the BBS. Abstract so tests can record it.
#pragma once

#include "host/door_session.h"

namespace hrmd {

// Every operation works on the DoorSession the host was made over. Prints
// send session.outputText in session.colour (honouring centreNext and
// alertNext, which they clear) and leave outputText empty. An operation that
// fails throws OperationFailed with its failure number, saying in it what
// it was prepared for (host/operation_failed.h); a hang-up, a signal from
// the BBS or the end of the caller's time throws EndOfCall instead.
//
// A host may gather what the prints send and pass it on as one frame; it
// sends the frame before every wait (the polls, the key wait, the more
// prompt, the pauses), when the frame grows large, on flush(), and when the
// call ends. A send that fails then fails the operation that sent it.
//
// Waits for the caller end after 300 seconds without a key: the host's own
// waits (waitForKey, morePrompt) warn with the alert after more than 180,
// 210, 240 and 270 seconds and then throw EndOfCall{kIdleTimeOut}; the
// door's polls keep the same rule themselves (door/waiting.h).
class DoorHost {
 public:
  virtual ~DoorHost() = default;

  // Fills the session values and makes the terminal ready; sets hostReady.
  virtual void startSession() = 0;
  // outputText at the cursor, the line not ended.
  virtual void write() = 0;
  // outputText, then a line end; an empty text gives an empty line.
  virtual void writeLine() = 0;
  // outputText, then `count` line ends.
  virtual void writeLines(int count) = 0;
  virtual void clearScreen() = 0;
  // Returns after any key (keyText holds it).
  virtual void waitForKey() = 0;
  // keyText = the key as typed, "" if none came by the wake time (see
  // wakeBy); sleeps until then.
  virtual void pollKey() = 0;
  // Like pollKey, and keeps the line typed so far in lineText: printable keys
  // are appended and echoed, Backspace and DEL remove the last one; keyText
  // is a carriage return for Enter.
  virtual void pollLineKey() = 0;
  // The host's own more prompt; lineText = "N" stop, "C" continuous, other
  // text go on.
  virtual void morePrompt() = 0;
  // The error trap's pause before a retry: returns after `seconds` and
  // sends nothing, so a failed send cannot land inside the handling of
  // another failure.
  virtual void retryWait(double seconds) = 0;
  // The caller goes back to the BBS. Never returns (throws EndOfCall).
  [[noreturn]] virtual void endSession() = 0;
  // Ends the door after a reported failure. Never returns (throws EndOfCall).
  [[noreturn]] virtual void abortSession() = 0;

  // The door's own additions to the operations above.
  //
  // The latest moment (on the door's clock) the next polls may sleep to
  // without a key: the door's next idle warning or time-out. Until it is
  // given, polls return at once.
  virtual void wakeBy(double moment) = 0;
  // A pause of the door's own (under the title, before the return to the
  // BBS): sends what was gathered, then returns after `seconds`. Keys typed
  // meanwhile wait for the next poll.
  virtual void pause(double seconds) = 0;
  // Sends what was gathered now.
  virtual void flush() {}
};

}  // namespace hrmd
