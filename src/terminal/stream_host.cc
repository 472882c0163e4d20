#include "terminal/stream_host.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "host/end_of_call.h"
#include "host/failure_numbers.h"
#include "host/operation_failed.h"
#include "idle/idle_timer.h"
#include "text/case_folding.h"
#include "text/cp437.h"
#include "text/escape_sequences.h"

// What the caller sees of this host, all of it exactly so:
// - colour n (1 to 7) is ESC[1;3nm, sent before text whose colour differs
//   from the colour last sent, while colourOn is 1 and the caller has ANSI;
//   when colour goes off one ESC[0m is sent; a caller without ANSI gets no
//   escape sequence at all (those in the door's own text are dropped too);
// - clear screen is ESC[2J ESC[H with ANSI, a form feed without;
// - a line end is CR LF, the alert is BEL (sent before the text);
// - a centred text of length L gets (80 - L) / 2 leading spaces, rounded
//   down, none when L >= 80.
// Keys are read through InputDecoder, whose type-ahead is of fixed size: a
// look at the input that finds it full reads on, up to a bound, and drops
// what came (a flood of keys costs neither memory nor a backlog). What the
// prints send is gathered into one frame and sent at the next wait (see
// DoorHost), or once it reaches kFrameLimit. A wait sleeps until a key, the
// end of the call, or the earliest deadline that matters to it: the wake
// time the door gave, a lone ESC's wait, the end of the caller's time, the
// backstop, the next idle warning of the host's own waits, the end of a
// pause.

namespace hrmd {

namespace {

constexpr int kScreenWidth = 80;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kClearAnsi = "\x1b[2J\x1b[H";
constexpr std::string_view kColourReset = "\x1b[0m";
constexpr int kPromptColour = 2;
constexpr int kUnknownColour = -1;
constexpr char kEsc = '\x1b';
// How often the host looks at the input for a hang-up while it is not
// waiting for a key.
constexpr double kPeekInterval = 0.05;
// What one look at the input reads on and drops while the type-ahead is
// full (see dropWhileFull).
constexpr size_t kDropLimit = 256 * 1024;

bool isPrintable(const std::string& key) {
  if (key.size() != 1) return false;
  const auto c = static_cast<unsigned char>(key[0]);
  return (c >= 32 && c <= 126) || c >= 128;
}

bool isErase(const std::string& key) {
  return key == "\b" || key == "\x7f";
}

}  // namespace

StreamHost::StreamHost(DoorSession& session, Transport& transport, Clock& clock,
                       StreamHostOptions options)
    : session_(session),
      transport_(transport),
      clock_(clock),
      options_(std::move(options)),
      decoder_(clock, options_.telnet, options_.utf8) {}

void StreamHost::startSession() {
  checkCall();
  const CallValues& values = options_.values;
  session_.callerName = values.callerName;
  session_.bbsName = values.bbsName;
  session_.sysopFirstName = values.sysopFirstName;
  session_.sysopLastName = values.sysopLastName;
  session_.minutesLeft = values.minutesLeft;
  session_.colourOn = values.ansi ? 1 : 0;
  startTime_ = clock_.now();
  lastKeyTime_ = startTime_;
  started_ = true;
  // The connection and the terminal mode were set up before the host was
  // made; from here on output works.
  session_.hostReady = 1;
}

void StreamHost::write() {
  print(0);
}
void StreamHost::writeLine() {
  print(1);
}
void StreamHost::writeLines(int count) {
  print(std::max(count, 0));
}

void StreamHost::print(int lineEnds) {
  checkCall();
  // The one-shot flags and the text belong to this print whatever becomes
  // of it: a print the error trap abandons is not sent again later.
  std::string text = std::move(session_.outputText);
  session_.outputText.clear();
  if (!options_.values.ansi && text.find(kEsc) != std::string::npos) text = withoutEscapes(text);
  const bool centre = session_.centreNext != 0;
  const bool alert = session_.alertNext != 0;
  session_.centreNext = 0;
  session_.alertNext = 0;

  if (centre && text.size() < static_cast<size_t>(kScreenWidth)) {
    text.insert(0, (kScreenWidth - text.size()) / 2, ' ');
  }
  std::string bytes;
  if (alert) bytes += '\a';
  if (!text.empty()) {
    bytes += colourChange();
    bytes += text;
  }
  for (int i = 0; i < lineEnds; ++i) bytes += kLineEnd;
  if (bytes.empty()) return;
  if (lineEnds > 0) {
    atLineStart_ = true;
  } else if (!text.empty()) {
    atLineStart_ = false;
  }
  gather(bytes);
}

void StreamHost::gather(std::string_view bytes) {
  frame_ += bytes;
  if (frame_.size() >= kFrameLimit) flush();
}

void StreamHost::flush() {
  if (frame_.empty()) return;
  std::string bytes = std::move(frame_);
  frame_.clear();
  sendGuarded(bytes);
}

std::string StreamHost::colourChange() {
  const bool colourShown = options_.values.ansi && session_.colourOn == 1;
  if (!colourShown) {
    if (options_.values.ansi && sentColour_ != 0) {
      sentColour_ = 0;
      return std::string(kColourReset);
    }
    return "";
  }
  const int colour = std::clamp(session_.colour, 1, 7);
  if (colour == sentColour_) return "";
  sentColour_ = colour;
  return "\x1b[1;3" + std::to_string(colour) + "m";
}

// A frame the caller does not take is the one failure the host is prepared
// for: a send that stalls (the caller stopped taking bytes for longer than
// the transport's bound) or fails for a reason that may pass throws 57,
// prepared for 57, with the frames that failed in a row before it; the
// error trap continues after the first ten and reports the eleventh. A
// frame that goes through starts the count again. A hang-up is never a
// failure to retry: it ends the call.
// The prints only gather; a failed send is found where the frame goes out:
// in a wait, a pause, flush(), or the print that filled the frame. That
// operation fails, and the whole frame is dropped (every print of it, not
// only the last). So the ten in a row count failed frames, not failed
// prints; a print never fails for its own text; and the location the trap
// reports, if it gets that far, is the location of the operation that sent
// (usually the wait after a screen), not of the print whose text was lost.
void StreamHost::sendGuarded(const std::string& bytes) {
  // This one send is prepared for 57; the guard goes with its failure.
  const Prepared guard{kCommPortIo, failedFramesInARow_};
  switch (sendRaw(bytes)) {
    case SendResult::kSent:
      failedFramesInARow_ = 0;
      return;
    case SendResult::kGone:
      hangUp();
    case SendResult::kStalled:
    case SendResult::kFailed:
      break;
  }
  // What reached the terminal is unknown: send the colour again next time.
  sentColour_ = kUnknownColour;
  // A signal from the BBS may be what cut the send short.
  if (options_.stopRequested && options_.stopRequested()) throw EndOfCall{CallEnd::kHungUp};
  if (failedFramesInARow_ < std::numeric_limits<int16_t>::max()) ++failedFramesInARow_;
  throw OperationFailed(kCommPortIo, guard);
}

SendResult StreamHost::sendRaw(std::string_view bytes) {
  std::string out;
  translateForCaller(bytes, out);
  return transport_.send(out);
}

void StreamHost::translateForCaller(std::string_view bytes, std::string& out) const {
  if (options_.utf8) {
    // UTF-8 never holds a byte 255, so there is nothing to double.
    out += cp437ToUtf8(bytes);
    return;
  }
  if (!options_.telnet) {
    out += bytes;
    return;
  }
  // A data byte 255 is IAC IAC on a telnet stream.
  for (size_t from = 0; from < bytes.size();) {
    const size_t at = bytes.find('\xff', from);
    const size_t end = at == std::string_view::npos ? bytes.size() : at + 1;
    out += bytes.substr(from, end - from);
    if (at != std::string_view::npos) out += '\xff';
    from = end;
  }
}

void StreamHost::relayKeys(const std::function<void(const std::string& key)>& take) {
  flush();
  endIfCallIsOver(false);
  std::string bytes;
  switch (transport_.receive(bytes, clock_.now())) {
    case ReceiveResult::kData:
    case ReceiveResult::kNothing:
      break;
    case ReceiveResult::kEnd:
    case ReceiveResult::kFailed:
      // A relay polls this connection in a loop and cannot wait for an
      // error to pass: one that does not is the caller gone.
      hangUp();
  }
  lastLook_ = clock_.now();
  std::string key;
  // Each byte makes at most one key, so a slice of the type-ahead's size
  // always fits once the keys before it are taken.
  for (size_t from = 0;; from += InputDecoder::kTypeAheadKeys) {
    while (decoder_.takeKey(key)) {
      lastKeyTime_ = clock_.now();
      take(key);
    }
    if (from >= bytes.size()) break;
    decoder_.feed(std::string_view(bytes).substr(from, InputDecoder::kTypeAheadKeys));
  }
  endIfCallIsOver(false);
}

double StreamHost::keysDue() const {
  return decoder_.sequencePending() ? decoder_.sequenceDue() : kNever;
}

void StreamHost::relayBegins() {
  flush();
  // The cursor may be anywhere from here on, and the terminal in any colour.
  atLineStart_ = false;
  sentColour_ = kUnknownColour;
}

void StreamHost::afterRelay() {
  if (options_.values.ansi) gather(kColourReset);
  sentColour_ = kUnknownColour;
  lastKeyTime_ = clock_.now();
}

void StreamHost::clearScreen() {
  checkCall();
  atLineStart_ = true;
  gather(options_.values.ansi ? kClearAnsi : std::string_view("\f"));
}

double StreamHost::backstopTime() const {
  if (backstopUsed_ || !(options_.idleLimitSeconds > 0)) return kNever;
  return lastKeyTime_ + options_.idleLimitSeconds;
}

double StreamHost::timeUpTime() const {
  // updateMinutes ends the call once the whole minutes passed reach them.
  return startTime_ + 60.0 * options_.values.minutesLeft;
}

bool StreamHost::readInput(double until) {
  std::string bytes;
  const ReceiveResult result = transport_.receive(bytes, until);
  lastLook_ = clock_.now();
  switch (result) {
    case ReceiveResult::kData:
      decoder_.feed(bytes);
      dropWhileFull();
      return true;
    case ReceiveResult::kEnd:
      hangUp();
    case ReceiveResult::kNothing:
      return false;
    case ReceiveResult::kFailed:
      break;
  }
  throw OperationFailed(kCommPortIo);
}

// What the connection holds while the type-ahead is full was typed past its
// end. It is read without waiting and dropped, as a terminal drops keys
// typed into a full buffer, so a caller who floods the door leaves no
// backlog of keys in the kernel either, to be worked through long after the
// flood stops. Each look takes at most kDropLimit bytes, so a flood faster
// than the door reads never holds it here; the rest waits in the kernel,
// which then holds the caller back.
void StreamHost::dropWhileFull() {
  for (size_t dropped = 0; decoder_.typeAheadFull() && dropped < kDropLimit;) {
    std::string bytes;
    switch (transport_.receive(bytes, 0)) {
      case ReceiveResult::kData:
        dropped += bytes.size();
        // Still decoded: a telnet command or an escape sequence may run on
        // past the flood.
        decoder_.feed(bytes);
        continue;
      case ReceiveResult::kEnd:
        hangUp();
      case ReceiveResult::kNothing:
      case ReceiveResult::kFailed:
        return;
    }
  }
}

// One wait: the frame goes out, then one sleep in the kernel per event (a
// key's bytes, a signal, the deadline). The waits read the input
// themselves, so they look for the end of the call without peeking first.
bool StreamHost::nextKey(std::string& key, double until) {
  flush();
  for (;;) {
    if (decoder_.takeKey(key)) {
      lastKeyTime_ = clock_.now();
      return true;
    }
    endIfCallIsOver(false);
    const double now = clock_.now();
    if (now >= backstopTime()) {
      backstopUsed_ = true;
      throw EndOfCall{CallEnd::kIdleTimeOut};
    }
    double wake = std::min({until, timeUpTime(), backstopTime()});
    if (decoder_.sequencePending()) wake = std::min(wake, decoder_.sequenceDue());
    if (!readInput(wake) && clock_.now() >= until) {
      // A lone ESC may have become due at the same moment.
      if (!decoder_.takeKey(key)) return false;
      lastKeyTime_ = clock_.now();
      return true;
    }
  }
}

std::string StreamHost::keyWithinIdleRule() {
  IdleTimer idle;
  idle.start(clock_.now());
  std::string key;
  while (!nextKey(key, idle.nextDeadline())) {
    switch (idle.check(clock_.now())) {
      case IdleTimer::Due::kWarning:
        gather("\a");
        break;
      case IdleTimer::Due::kTimeOut:
        throw EndOfCall{CallEnd::kIdleTimeOut};
      case IdleTimer::Due::kNothing:
        break;
    }
  }
  return key;
}

void StreamHost::waitForKey() {
  endIfCallIsOver(false);
  session_.keyText = keyWithinIdleRule();
}

void StreamHost::pollKey() {
  endIfCallIsOver(false);
  std::string key;
  if (!nextKey(key, wakeTime_)) key.clear();
  session_.keyText = key;
}

void StreamHost::pollLineKey() {
  pollKey();
  const std::string key = session_.keyText;
  if (isErase(key)) {
    if (!session_.lineText.empty()) {
      session_.lineText.pop_back();
      atLineStart_ = false;
      gather("\b \b");
    }
  } else if (isPrintable(key)) {
    // The echo goes out with the next wait's frame, together with whatever
    // the door adds first (the erase of a character the entry cannot take).
    session_.lineText += key;
    atLineStart_ = false;
    gather(colourChange() + key);
  }
}

void StreamHost::morePrompt() {
  checkCall();
  const int colour = session_.colour;
  session_.colour = kPromptColour;
  std::string prompt = colourChange();
  session_.colour = colour;
  prompt += kMorePrompt;
  gather(prompt);
  const std::string key = keyWithinIdleRule();
  // The prompt is taken off its line; the cursor goes back where it began.
  // That goes out with the next page.
  const size_t width = kMorePrompt.size();
  gather(std::string(width, '\b') + std::string(width, ' ') + std::string(width, '\b'));
  session_.keyText = key;
  // Either case is the same answer.
  const char answer = key.size() == 1 ? foldUpper(key[0]) : 0;
  if (answer == 'N' || answer == 'C') {
    session_.lineText.assign(1, answer);
  } else {
    session_.lineText = key;
  }
}

// The trap's wait before a retry sends nothing: a send that failed here
// would be a second failure inside the handling of the first. The frame
// goes out at the next wait.
void StreamHost::retryWait(double seconds) {
  checkCall();
  sleepFor(seconds);
}

void StreamHost::pause(double seconds) {
  checkCall();
  flush();
  sleepFor(seconds);
}

// The one pause of the host and the door: one sleep until its end, woken
// only by the caller's bytes (kept for the next poll), a hang-up or a signal.
void StreamHost::sleepFor(double seconds) {
  const double end = clock_.now() + seconds;
  while (clock_.now() < end) {
    readInput(std::min(end, timeUpTime()));
    endIfCallIsOver(false);
  }
}

std::string StreamHost::lastBytes() {
  std::string bytes = std::move(frame_);
  frame_.clear();
  if (options_.local && !atLineStart_) bytes += kLineEnd;
  return bytes;
}

// Whether the last frame arrives no longer matters once the call ends.
void StreamHost::endSession() {
  if (!ended_) {
    const std::string bytes = lastBytes();
    if (!bytes.empty()) sendRaw(bytes);
  }
  session_.hostReady = 0;
  throw EndOfCall{CallEnd::kReturnToBbs};
}

void StreamHost::abortSession() {
  // After the failure report the caller goes back to the BBS with the
  // terminal's colours as they were before the door; if even that cannot be
  // sent, the door ends all the same.
  if (!ended_) {
    std::string bytes = lastBytes();
    if (options_.values.ansi && sentColour_ != 0) bytes += kColourReset;
    if (!bytes.empty()) sendRaw(bytes);
  }
  session_.hostReady = 0;
  throw EndOfCall{CallEnd::kAborted};
}

void StreamHost::checkCall() {
  endIfCallIsOver(true);
}

void StreamHost::endIfCallIsOver(bool peekAtInput) {
  if (options_.stopRequested && options_.stopRequested()) {
    // Nothing more is sent once the BBS has asked for the node back.
    frame_.clear();
    session_.hostReady = 0;
    throw EndOfCall{CallEnd::kHungUp};
  }
  if (ended_) throw EndOfCall{endedBy_};
  if (!started_) return;
  if (peekAtInput && clock_.now() - lastLook_ >= kPeekInterval) {
    // A look at the input without waiting, so a hang-up is noticed also
    // while the door is only sending or pausing; not at every print, so a
    // screen of many prints costs few extra system calls. Keys that came
    // wait in the decoder.
    lastLook_ = clock_.now();
    std::string bytes;
    switch (transport_.receive(bytes, 0)) {
      case ReceiveResult::kData:
        decoder_.feed(bytes);
        dropWhileFull();
        break;
      case ReceiveResult::kEnd:
        hangUp();
      case ReceiveResult::kNothing:
      case ReceiveResult::kFailed:
        break;
    }
  }
  updateMinutes();
}

void StreamHost::updateMinutes() {
  const double elapsedMinutes = std::floor((clock_.now() - startTime_) / 60.0);
  const double left = options_.values.minutesLeft - elapsedMinutes;
  session_.minutesLeft = static_cast<int16_t>(
      std::clamp(left, 0.0, static_cast<double>(std::numeric_limits<int16_t>::max())));
  if (left <= 0) timeUp();
}

void StreamHost::hangUp() {
  frame_.clear();
  ended_ = true;
  endedBy_ = CallEnd::kHungUp;
  session_.hostReady = 0;
  throw EndOfCall{CallEnd::kHungUp};
}

void StreamHost::timeUp() {
  // Said once, in one line of its own, after what was gathered; whether it
  // arrives no longer matters.
  std::string line = std::move(frame_);
  frame_.clear();
  if (!atLineStart_) line += kLineEnd;
  line += kTimeUpLine;
  line += kLineEnd;
  // The caller goes back to the BBS with the terminal's colours as they
  // were before the door.
  if (options_.values.ansi && sentColour_ != 0) line += kColourReset;
  ended_ = true;  // nothing more is sent or read after this
  endedBy_ = CallEnd::kTimeUp;
  session_.hostReady = 0;
  session_.minutesLeft = 0;
  sendRaw(line);
  throw EndOfCall{CallEnd::kTimeUp};
}

}  // namespace hrmd
