#include "host/stream_host.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "host/cp437.h"
#include "host/end_of_call.h"
#include "host/error_numbers.h"
#include "host/operation_failed.h"

namespace hrmd {

namespace {

constexpr int kScreenWidth = 80;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kClearAnsi = "\x1b[2J\x1b[H";
constexpr std::string_view kColourReset = "\x1b[0m";
constexpr int kPromptColour = 2;
// Sleeps are cut into slices so a hang-up or a signal ends a wait promptly.
constexpr double kSleepSlice = 0.1;
constexpr int kUnknownColour = -1;
// How often the host looks at the input for a hang-up while it is not
// waiting for a key.
constexpr double kPeekInterval = 0.05;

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
  started_ = true;
  // The connection and the terminal mode were set up before the host was
  // made; from here on output works.
  session_.hostReady = 1;
  session_.expectedError = 0;
  session_.retryCount = 0;
}

void StreamHost::write() {
  print(0);
}
void StreamHost::writeLine() {
  print(1);
}
void StreamHost::writeLines(int& count) {
  print(std::max(count, 0));
}

void StreamHost::print(int lineEnds) {
  checkCall();
  // The one-shot flags and the text belong to this print whatever becomes
  // of it: a print the error trap abandons is not sent again later.
  std::string text = std::move(session_.outputText);
  session_.outputText.clear();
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
  if (bytes.empty()) {
    session_.expectedError = 0;
    return;
  }
  sendGuarded(bytes);
  if (lineEnds > 0) {
    atLineStart_ = true;
  } else if (!text.empty()) {
    atLineStart_ = false;
  }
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

// The error protocol for output, shared with the error trap:
// - expectedError is set to 57 while the bytes are sent, so a send that
//   stalls (the caller stopped taking bytes for longer than the transport's
//   bound) or fails for a reason that may pass is a failure the host is
//   prepared for: it throws OperationFailed(57) and the trap continues after
//   the print, ten times in a row at most (the trap counts in retryCount);
// - after every send that went through, retryCount is reset to 0, so only
//   failures in a row count towards the ten;
// - expectedError goes back to 0 at the end of every operation that did not
//   fail (after a failure the trap leaves it at 1);
// - a hang-up is never a failure to retry: it ends the call.
void StreamHost::sendGuarded(const std::string& bytes) {
  session_.expectedError = kCommPortIo;
  switch (sendRaw(bytes)) {
    case SendResult::kSent:
      session_.retryCount = 0;
      session_.expectedError = 0;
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
  if (options_.stopRequested && options_.stopRequested()) {
    session_.expectedError = 0;
    throw EndOfCall{CallEnd::kHungUp};
  }
  throw OperationFailed(kCommPortIo);
}

SendResult StreamHost::sendRaw(std::string_view bytes) {
  std::string out = options_.utf8 ? cp437ToUtf8(bytes) : std::string(bytes);
  if (options_.telnet) {
    // A data byte 255 is IAC IAC on a telnet stream.
    for (size_t i = out.find('\xff'); i != std::string::npos; i = out.find('\xff', i + 2)) {
      out.insert(i, 1, '\xff');
    }
  }
  return transport_.send(out);
}

void StreamHost::clearScreen() {
  checkCall();
  sendGuarded(options_.values.ansi ? std::string(kClearAnsi) : std::string("\f"));
  atLineStart_ = true;
}

bool StreamHost::nextKey(std::string& key, double seconds) {
  if (decoder_.takeKey(key)) return true;
  double wait = seconds;
  if (decoder_.sequencePending()) wait = std::min(wait, InputDecoder::kEscapeWaitSeconds);
  std::string bytes;
  lastLook_ = clock_.now();
  switch (transport_.receive(bytes, wait)) {
    case ReceiveResult::kData:
      decoder_.feed(bytes);
      break;
    case ReceiveResult::kEnd:
      hangUp();
    case ReceiveResult::kNothing:
      break;
    case ReceiveResult::kFailed:
      throw OperationFailed(kCommPortIo);
  }
  return decoder_.takeKey(key);
}

std::string StreamHost::blockingKey() {
  std::string key;
  while (!nextKey(key, kPollSlice)) endIfCallIsOver(false);
  return key;
}

// The waits read the input themselves, so they look for the end of the call
// without peeking at it first: one system call per slice.
void StreamHost::waitForKey() {
  endIfCallIsOver(false);
  session_.keyText = blockingKey();
  session_.expectedError = 0;
}

void StreamHost::pollKey() {
  endIfCallIsOver(false);
  std::string key;
  if (!nextKey(key, kPollSlice)) key.clear();
  session_.keyText = key;
  session_.expectedError = 0;
}

void StreamHost::pollLineKey() {
  pollKey();
  const std::string key = session_.keyText;
  if (isErase(key)) {
    if (!session_.lineText.empty()) {
      session_.lineText.pop_back();
      sendGuarded("\b \b");
      atLineStart_ = false;
    }
  } else if (isPrintable(key)) {
    session_.lineText += key;
    sendGuarded(colourChange() + key);
    atLineStart_ = false;
  }
  session_.expectedError = 0;
}

void StreamHost::morePrompt() {
  checkCall();
  const int colour = session_.colour;
  session_.colour = kPromptColour;
  std::string prompt = colourChange();
  session_.colour = colour;
  prompt += kMorePrompt;
  sendGuarded(prompt);
  const std::string key = blockingKey();
  // The prompt is taken off its line; the cursor goes back where it began.
  const size_t width = kMorePrompt.size();
  sendGuarded(std::string(width, '\b') + std::string(width, ' ') + std::string(width, '\b'));
  session_.keyText = key;
  // Either case is the same answer.
  char answer =
      key.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))) : 0;
  if (answer == 'N' || answer == 'C') {
    session_.lineText.assign(1, answer);
  } else {
    session_.lineText = key;
  }
  session_.expectedError = 0;
}

void StreamHost::retryWait(double& seconds) {
  checkCall();
  const double start = clock_.now();
  for (;;) {
    const double left = seconds - (clock_.now() - start);
    if (left <= 0) break;
    clock_.sleepFor(std::min(left, kSleepSlice));
    checkCall();
  }
  session_.expectedError = 0;
}

void StreamHost::endSession() {
  session_.hostReady = 0;
  throw EndOfCall{CallEnd::kReturnToBbs};
}

void StreamHost::abortSession() {
  // After the failure report the caller goes back to the BBS with the
  // terminal's colours as they were before the door; if even that cannot be
  // sent, the door ends all the same.
  if (!ended_ && options_.values.ansi && sentColour_ != 0) sendRaw(kColourReset);
  session_.hostReady = 0;
  throw EndOfCall{CallEnd::kAborted};
}

void StreamHost::checkCall() {
  endIfCallIsOver(true);
}

void StreamHost::endIfCallIsOver(bool peekAtInput) {
  if (options_.stopRequested && options_.stopRequested()) {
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
  ended_ = true;
  endedBy_ = CallEnd::kHungUp;
  session_.hostReady = 0;
  session_.expectedError = 0;
  throw EndOfCall{CallEnd::kHungUp};
}

void StreamHost::timeUp() {
  // Said once, in one line of its own; whether it arrives no longer matters.
  std::string line = atLineStart_ ? "" : std::string(kLineEnd);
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
