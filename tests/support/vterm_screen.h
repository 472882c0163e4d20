// The caller's terminal for tests: an 80-column libvterm screen fed with the
// bytes the door sends, so tests check what a caller sees: text by row and
// column, the colour of each cell, the bells heard, the cursor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace hrmd::testing {

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int cols = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);

  int rows() const { return rows_; }
  // Row r (0-based) as text, trailing blanks removed.
  std::string row(int r) const;
  // Every row, trailing empty rows dropped, joined by "\n".
  std::string text() const;
  // The rows scrolled off the top so far, oldest first (text only).
  const std::vector<std::string>& scrolledOff() const { return scrolled_; }
  // Scrolled-off rows followed by the screen's rows: all the caller has seen
  // since the last clear, as lines.
  std::vector<std::string> history() const;
  // The door's colour number (1 to 7) of the cell at row r, column c
  // (0-based); 0 for the terminal's default colour.
  int colourAt(int r, int c) const;
  bool boldAt(int r, int c) const;
  // Column (0-based) of the first occurrence of `needle` in row r, or -1.
  int find(int r, std::string_view needle) const;
  // The first row holding `needle`, or -1.
  int findRow(std::string_view needle) const;
  int bells() const { return bells_; }
  int cursorRow() const;
  int cursorCol() const;

 private:
  static int onBell(void* user);
  static int onPushLine(int cols, const void* cells, void* user);

  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  int bells_ = 0;
  std::vector<std::string> scrolled_;
};

}  // namespace hrmd::testing
