// The help's four pages as data: every line as its coloured pieces and what
// follows it. A new line of help is a new row, not new code.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace hrmd {

// The help's title, centred in whatever colour the previous output left.
constexpr std::string_view kHelpTitle = "( Harrowmeldine Help )";

struct HelpPiece {
  int lead = 0;           // spaces sent in front of the text, in its colour
  std::string_view text;  // sent as it stands
  int colour = 0;         // 1 to 7
  // When set, the caller's minutes left in bare form stand in place of text
  // (the sample browser prompt).
  bool minutesLeft = false;
};

enum class HelpLineEnd {
  kLine,       // the line end
  kParagraph,  // the line end, then one empty line
};

struct HelpLine {
  std::vector<HelpPiece> pieces;  // the first carries the lead
  HelpLineEnd end = HelpLineEnd::kLine;
};

constexpr int kHelpPageCount = 4;

// The lines of page `page`, 1 to 4.
std::span<const HelpLine> helpPage(int page);

}  // namespace hrmd
