// The real door host: the caller's terminal over a byte stream (standard
// input and output, or a socket), with the session values the BBS gave.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/call_values.h"
#include "host/clock.h"
#include "host/door_host.h"
#include "host/door_session.h"
#include "host/end_of_call.h"
#include "host/input_decoder.h"
#include "host/transport.h"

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
};

// What the caller sees (all of it exactly so):
// - colour n (1 to 7) is ESC[1;3nm, sent before text whose colour differs
//   from the colour last sent, while colourOn is 1 and the caller has ANSI;
//   when colour goes off one ESC[0m is sent; a caller without ANSI gets no
//   escape sequences from the host at all;
// - clear screen is ESC[2J ESC[H with ANSI, a form feed without;
// - a line end is CR LF, the alert is BEL (sent before the text);
// - a centred text of length L gets (80 - L) / 2 leading spaces, rounded
//   down, none when L >= 80.
// Keys are read through InputDecoder; a poll waits up to kPollSlice for one.
class StreamHost : public DoorHost {
 public:
  static constexpr double kPollSlice = 0.02;
  // The host's own more prompt.
  static constexpr std::string_view kMorePrompt = "More? (Y)es, (N)o, (C)ontinuous";
  // What the caller reads when the time left runs out.
  static constexpr std::string_view kTimeUpLine = "Your time for this call is used up.";

  StreamHost(DoorSession& session, Transport& transport, Clock& clock, StreamHostOptions options);

  void startSession() override;
  void write() override;
  void writeLine() override;
  void writeLines(int& count) override;
  void clearScreen() override;
  void waitForKey() override;
  void pollKey() override;
  void pollLineKey() override;
  void morePrompt() override;
  void retryWait(double& seconds) override;
  [[noreturn]] void endSession() override;
  [[noreturn]] void abortSession() override;
  void checkCall() override;

 private:
  // Sends outputText with the output flags, then `lineEnds` line ends.
  void print(int lineEnds);
  // The colour sequence due before text in the session's colour ("" when
  // none is due); remembers it as sent.
  std::string colourChange();
  // Sends bytes the host has built, under the 57 protocol (see .cc).
  void sendGuarded(const std::string& bytes);
  // Sends bytes, translated for the stream; returns how it went.
  SendResult sendRaw(std::string_view bytes);
  // Waits up to `seconds` for a key; true with `key` when one came.
  bool nextKey(std::string& key, double seconds);
  // Blocks until a key comes (the call may end meanwhile).
  std::string blockingKey();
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
  double startTime_ = 0;
  double lastLook_ = -1e18;  // when the input was last read or peeked at
  bool started_ = false;
  bool ended_ = false;  // the call is over: every later operation ends it again
  CallEnd endedBy_ = CallEnd::kHungUp;
  int sentColour_ = 0;  // 0: none sent, or reset
  bool atLineStart_ = true;
};

}  // namespace hrmd
