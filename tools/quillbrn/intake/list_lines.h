// The lines of a node list, a difference file or a CSV list, as all three
// end them: at LF, with a CR before it dropped, up to the first Ctrl-Z; in
// a text without any LF, at CR. A last line without an end still counts.
// Read one at a time as views of the text, so no list of the lines is made
// (a node list has tens of thousands).
#pragma once

#include <string_view>
#include <vector>

namespace hrmd::quillbrn {

class ListLines {
 public:
  // `text` must outlive the lines read from it.
  explicit ListLines(std::string_view text);

  // The next line into `line`; false, with `line` left alone, after the last.
  bool next(std::string_view& line);

 private:
  std::string_view text_;  // up to the first Ctrl-Z
  size_t at_ = 0;          // where the next line begins
  char lineEnd_;           // '\n', or '\r' in a text without LF
};

// Every line of `text` at once, for the few who need them all (a difference
// file's commands).
std::vector<std::string_view> splitListLines(std::string_view text);

}  // namespace hrmd::quillbrn
