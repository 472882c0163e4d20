// The real door host: the caller's terminal over a byte stream (standard
// input and output, or a socket), with the session values the BBS gave.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "host/call_values.h"
#include "host/clock.h"
#include "host/door_host.h"
#include "host/door_session.h"
#include "host/end_of_call.h"
#include "terminal/input_decoder.h"
#include "terminal/transport.h"

namespace hrmd {

struct StreamHostOptions {
  CallValues values;
  bool telnet = false;  // a raw telnet stream: commands stripped, 0xFF doubled
  // A UTF-8 terminal: bytes above 127 go out as UTF-8 of the code page 437
  // characters they stand for, and typed characters come back as those bytes.
  bool utf8 = false;
  // True once the BBS or the system has asked the door to stop (SIGHUP,
  // SIGTERM, ...). Empty: never.
  std::function<bool()> stopRequested;
  // Local mode: the sysop's own terminal, whose shell prompt comes back
  // after the door; the door's last line is ended before it leaves.
  bool local = false;
  // The backstop: no key at all for this long, in any wait, ends the call
  // through the good-bye (EndOfCall{kIdleTimeOut}), once. 0: none.
  double idleLimitSeconds = 0;
};

// The DoorHost of a real call, over a Transport: each operation as DoorHost
// says, sending ANSI or plain text as the caller's terminal takes it.
class StreamHost : public DoorHost {
 public:
  static constexpr size_t kFrameLimit = 4096;
  // The host's own more prompt.
  static constexpr std::string_view kMorePrompt = "More? (Y)es, (N)o, (C)ontinuous";
  // What the caller reads when the time left runs out.
  static constexpr std::string_view kTimeUpLine = "Your time for this call is used up.";

  StreamHost(DoorSession& session, Transport& transport, Clock& clock, StreamHostOptions options);

  void startSession() override;
  void write() override;
  void writeLine() override;
  void writeLines(int count) override;
  void clearScreen() override;
  void waitForKey() override;
  void pollKey() override;
  void pollLineKey() override;
  void morePrompt() override;
  void retryWait(double seconds) override;
  [[noreturn]] void endSession() override;
  [[noreturn]] void abortSession() override;
  void wakeBy(double moment) override { wakeTime_ = moment; }
  void pause(double seconds) override;
  void flush() override;
  // Returns at once, or ends the call (throws EndOfCall) when the caller has
  // hung up, the BBS asked the door to stop, or the caller's time ran out.
  void checkCall();
  // The keys the caller typed while the type-ahead was full, dropped.
  uint64_t droppedKeys() const { return decoder_.droppedKeys(); }

  // For a relay between the caller and another system (the telnet
  // gateway), which polls the caller's connection beside its own and
  // sends and reads the caller through these, so the caller's side stays
  // this host's:
  //
  // Appends `bytes` to `out` as the caller's stream takes them: code page
  // 437 as UTF-8 for a UTF-8 terminal, a byte 255 doubled on raw telnet.
  void translateForCaller(std::string_view bytes, std::string& out) const;
  // Sends the frame gathered, then reads what the caller sent without
  // waiting and hands each whole key to `take` in the order typed, as the
  // waits take keys (telnet commands out, every Enter one carriage return,
  // an escape sequence whole, a lone ESC once its wait is over). The
  // decoder is fed no more at a time than its type-ahead holds, so no key
  // is dropped. Ends the call (throws EndOfCall) on a hang-up, a stop
  // request or the end of the caller's time.
  void relayKeys(const std::function<void(const std::string& key)>& take);
  // When relayKeys must run even with nothing to read: the end of a lone
  // ESC's wait; infinity when none is pending.
  double keysDue() const;
  // The moment the caller's time runs out.
  double timeEnds() const { return timeUpTime(); }
  // Ends the call (throws EndOfCall) as a hang-up does: for a relay that
  // found the caller gone.
  [[noreturn]] void callerGone() { hangUp(); }
  // Before the relay's bytes reach the caller: the frame goes out, and
  // from here on the host knows neither the cursor's column nor the
  // terminal's colour (the line of the end of time starts a line of its
  // own).
  void relayBegins();
  // After the relay: ESC[0m first with ANSI, the colour sent again before
  // the next text, and the backstop counting from now.
  void afterRelay();

 private:
  static constexpr double kNever = std::numeric_limits<double>::infinity();

  // Adds bytes to the frame; sends the frame once it reaches kFrameLimit.
  void gather(std::string_view bytes);
  // Sends outputText with the output flags, then `lineEnds` line ends.
  void print(int lineEnds);
  // The colour sequence due before text in the session's colour ("" when
  // none is due); remembers it as sent.
  std::string colourChange();
  // Sends bytes the host has built, under the 57 protocol (see .cc).
  void sendGuarded(const std::string& bytes);
  // Sends bytes, translated for the stream; returns how it went.
  SendResult sendRaw(std::string_view bytes);
  // Sends the frame and waits until a key comes (true, with `key`) or the
  // moment `until` passes (false); the call may end meanwhile.
  bool nextKey(std::string& key, double until);
  // Reads what the caller sends until `until` into the decoder; true when
  // bytes came.
  bool readInput(double until);
  // While the type-ahead is full, reads what else has come and drops it.
  void dropWhileFull();
  // Returns after `seconds`, reading what the caller sends meanwhile into
  // the decoder; the call may end meanwhile.
  void sleepFor(double seconds);
  // Waits for a key under the idle rule of the host's own waits.
  std::string keyWithinIdleRule();
  // The moment the backstop ends the call; kNever when it is off.
  double backstopTime() const;
  // The moment the caller's time runs out.
  double timeUpTime() const;
  // The frame and, in local mode, a line end for an unended last line: what
  // goes out when the call ends.
  std::string lastBytes();
  // Ends the call (throws EndOfCall) on a stop request, a hang-up seen
  // before, or time up; with `peekAtInput` it first looks at the input
  // without waiting, to notice a hang-up.
  void endIfCallIsOver(bool peekAtInput);
  void updateMinutes();
  [[noreturn]] void hangUp();
  [[noreturn]] void timeUp();

  DoorSession& session_;
  Transport& transport_;
  Clock& clock_;
  StreamHostOptions options_;
  InputDecoder decoder_;
  std::string frame_;  // gathered since the last send
  double wakeTime_ = -kNever;
  double startTime_ = 0;
  double lastKeyTime_ = 0;
  bool backstopUsed_ = false;
  double lastLook_ = -1e18;  // when the input was last read or peeked at
  bool started_ = false;
  bool ended_ = false;  // the call is over: every later operation ends it again
  CallEnd endedBy_ = CallEnd::kHungUp;
  int sentColour_ = 0;  // 0: none sent, or reset
  bool atLineStart_ = true;
  int16_t failedFramesInARow_ = 0;  // frames the caller did not take since the last one sent
};

}  // namespace hrmd
