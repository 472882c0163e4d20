#include "support/vterm_screen.h"

extern "C" {
#include <vterm.h>
}

namespace hrmd::testing {

namespace {

std::string cellsText(const VTermScreenCell* cells, int cols) {
  std::string out;
  for (int c = 0; c < cols; ++c) {
    uint32_t ch = cells[c].chars[0];
    out += ch == 0 ? ' ' : (ch < 128 ? static_cast<char>(ch) : '?');
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

int VtermScreen::onBell(void* user) {
  ++static_cast<VtermScreen*>(user)->bells_;
  return 1;
}

int VtermScreen::onPushLine(int cols, const void* cells, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  self->scrolled_.push_back(cellsText(static_cast<const VTermScreenCell*>(cells), cols));
  return 1;
}

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 0);
  screen_ = vterm_obtain_screen(vt_);
  static VTermScreenCallbacks callbacks = {};
  callbacks.bell = &VtermScreen::onBell;
  callbacks.sb_pushline = [](int columns, const VTermScreenCell* cells, void* user) {
    return VtermScreen::onPushLine(columns, cells, user);
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
  vterm_free(vt_);
}

void VtermScreen::feed(std::string_view bytes) {
  // A clear screen starts the caller's history afresh.
  size_t clear = bytes.rfind("\x1b[2J");
  if (clear != std::string_view::npos) {
    vterm_input_write(vt_, bytes.data(), clear);
    scrolled_.clear();
    bytes.remove_prefix(clear);
  }
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string VtermScreen::row(int r) const {
  std::vector<VTermScreenCell> cells(cols_);
  for (int c = 0; c < cols_; ++c) {
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cells[c]);
  }
  return cellsText(cells.data(), cols_);
}

std::string VtermScreen::text() const {
  std::vector<std::string> lines;
  for (int r = 0; r < rows_; ++r) lines.push_back(row(r));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

std::vector<std::string> VtermScreen::history() const {
  std::vector<std::string> lines = scrolled_;
  for (int r = 0; r < rows_; ++r) lines.push_back(row(r));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

int VtermScreen::colourAt(int r, int c) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.fg)) return 0;
  int idx = cell.fg.indexed.idx;
  if (idx >= 8) idx -= 8;
  return idx;
}

bool VtermScreen::boldAt(int r, int c) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
  return cell.attrs.bold;
}

int VtermScreen::find(int r, std::string_view needle) const {
  size_t at = row(r).find(needle);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int VtermScreen::findRow(std::string_view needle) const {
  for (int r = 0; r < rows_; ++r) {
    if (find(r, needle) >= 0) return r;
  }
  return -1;
}

int VtermScreen::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VtermScreen::cursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

}  // namespace hrmd::testing
