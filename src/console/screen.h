// The 80 x 25 text screen as the programme sees it: cells of a code-page-437
// byte and an attribute, a cursor and a current attribute. It is the one truth
// of what is shown; the terminal backend renders it and tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace k55 {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  // Every cell blank in the current attribute; cursor to (1, 1).
  void clear();
  // Columns and rows count from 1.
  void move(int col, int row);
  void set_attr(uint8_t attr) { attr_ = attr; }
  uint8_t attr() const { return attr_; }
  // Writes bytes to consecutive cells from the cursor on; the cursor stands
  // behind the last one. Nothing wraps or scrolls: bytes past column 80 are dropped.
  void write(std::string_view text);
  void put(uint8_t ch);

  int cursor_col() const { return col_; }
  int cursor_row() const { return row_; }
  const Cell& cell(int col, int row) const { return cells_[index(col, row)]; }
  // Characters of one row, columns 1 to 80, as raw code-page-437 bytes.
  std::string row_text(int row) const;
  // Bumped on every change, so a backend can tell when to redraw.
  uint64_t generation() const { return generation_; }

 private:
  static int index(int col, int row) { return (row - 1) * kCols + (col - 1); }
  std::array<Cell, kCols * kRows> cells_{};
  int col_ = 1;
  int row_ = 1;
  uint8_t attr_ = 0x07;
  uint64_t generation_ = 0;
};

}  // namespace k55
