#include "quillbrn/intake/list_lines.h"

namespace hrmd::quillbrn {

ListLines::ListLines(std::string_view text) {
  const size_t eof = text.find('\x1a');
  text_ = eof == std::string_view::npos ? text : text.substr(0, eof);
  // A text without a single LF has its lines ended by CR alone, as some
  // older systems write them.
  lineEnd_ = text_.find('\n') == std::string_view::npos ? '\r' : '\n';
}

bool ListLines::next(std::string_view& line) {
  if (at_ >= text_.size()) return false;
  const size_t end = text_.find(lineEnd_, at_);
  line = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at_ = end == std::string_view::npos ? text_.size() : end + 1;
  return true;
}

std::vector<std::string_view> splitListLines(std::string_view text) {
  std::vector<std::string_view> lines;
  ListLines all(text);
  for (std::string_view line; all.next(line);) lines.push_back(line);
  return lines;
}

}  // namespace hrmd::quillbrn
