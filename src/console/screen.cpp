/*
 * Keeps the cell grid, cursor and change counter in step, so that a backend comparing generations
 * sees each clear, move and put.
 */
#include "console/screen.h"

namespace k55 {

void Screen::clear() {
  cells_.fill(Cell{' ', attr_});
  col_ = 1;
  row_ = 1;
  ++generation_;
}

void Screen::move(int col, int row) {
  col_ = col;
  row_ = row;
  ++generation_;
}

void Screen::put(uint8_t ch) {
  if (col_ >= 1 && col_ <= kCols && row_ >= 1 && row_ <= kRows) {
    cells_[index(col_, row_)] = Cell{ch, attr_};
  }
  // Advances even when the cell was off the screen: a put at column 80 leaves the cursor at 81.
  ++col_;
  ++generation_;
}

void Screen::write(std::string_view text) {
  for (char c : text) put(static_cast<uint8_t>(c));
}

std::string Screen::row_text(int row) const {
  std::string s;
  for (int col = 1; col <= kCols; ++col) s.push_back(static_cast<char>(cell(col, row).ch));
  return s;
}

}  // namespace k55
