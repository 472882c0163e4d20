#include "browser/answer_line.h"

#include <string_view>

#include "browser/record_palette.h"
#include "door/line_routines.h"
#include "nodedb/node_record.h"

namespace hrmd {

namespace {

// The heading fills the columns up to the address, under "BBS Name". A
// line keeps within 79 columns: terminals such as SyncTERM wrap as soon as
// the 80th column is written, so an 80-column line and its CR LF would
// leave an empty line after it.
constexpr size_t kLineWidth = 79;
constexpr std::string_view kAnswerGap = "  ";
// The door and the builder take longer addresses for none.
static_assert(kLineWidth - kTelnetHeading.size() == static_cast<size_t>(kTelnetShownWidth));

// The words and the date of an answer, for their two colours.
struct AnswerParts {
  std::string words;
  std::string date;
};

AnswerParts answerParts(const std::optional<ProbeEntry>& entry) {
  if (!entry || entry->last == ProbeResult::kNotTried) return {};
  if (entry->last == ProbeResult::kAnswered) {
    return {"answered ", probeDateText(entry->lastTried)};
  }
  if (entry->lastAnswered) return {"no answer since ", probeDateText(*entry->lastAnswered)};
  return {"never answered", ""};
}

}  // namespace

std::string answerText(const std::optional<ProbeEntry>& entry) {
  const AnswerParts parts = answerParts(entry);
  return parts.words + parts.date;
}

void drawTelnetLine(Door& door, const std::string& address, const std::string& answer) {
  if (address.empty()) return;
  const std::string_view shown =
      std::string_view(address).substr(0, kLineWidth - kTelnetHeading.size());
  write(door, kHeadingColour, kTelnetHeading);
  if (answer.empty()) {
    printLine(door, kPlainColour, shown);
    return;
  }
  if (kTelnetHeading.size() + shown.size() + kAnswerGap.size() + answer.size() <= kLineWidth) {
    write(door, kPlainColour, std::string(shown) + std::string(kAnswerGap));
  } else {
    printLine(door, kPlainColour, shown);
    write(door, kPlainColour, std::string(kTelnetHeading.size(), ' '));
  }
  // The date begins after the answer's last space; "never answered" has none.
  const size_t date = answer.find_first_of("0123456789");
  if (date == std::string::npos) {
    printLine(door, kTextColour, answer);
    return;
  }
  write(door, kTextColour, answer.substr(0, date));
  printLine(door, kFigureColour, answer.substr(date));
}

}  // namespace hrmd
