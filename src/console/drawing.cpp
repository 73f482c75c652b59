/*
 * Draws through the console's screen model: colour numbers become attributes, and frames and
 * labels are written at given positions in the attribute in force.
 */
#include "console/drawing.h"

namespace k55 {

namespace {

constexpr uint8_t kAttr[5] = {0x02, 0x03, 0x07, 0x0E, 0x0C};

// Code-page-437 box-drawing bytes.
constexpr char kVert = '\xBA';
constexpr char kTopLeft = '\xC9';
constexpr char kBottomLeft = '\xC8';
constexpr char kTopRight = '\xBB';
constexpr char kBottomRight = '\xBC';

}  // namespace

void color(Console& con, uint8_t colnum) {
  // Entries are one byte, so sizeof is also their number.
  if (colnum < sizeof kAttr) con.screen().set_attr(kAttr[colnum]);
}

void dispborder(Console& con, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 >= x2 || y1 >= y2) return;
  Screen& s = con.screen();
  for (int16_t y : {y1, y2}) {
    s.move(x1, y);
    for (int x = x1; x <= x2; ++x) s.put(kFrameAcross);
  }
  // The sides overwrite the ends of both rows, so the corners must come last.
  for (int16_t x : {x1, x2}) {
    for (int y = y1; y <= y2; ++y) {
      s.move(x, y);
      s.put(kVert);
    }
  }
  // Same order as glyphs: entry k of one goes with entry k of the other.
  const int16_t corners[4][2] = {{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}};
  const char glyphs[4] = {kTopLeft, kBottomLeft, kTopRight, kBottomRight};
  for (int k = 0; k < 4; ++k) {
    s.move(corners[k][0], corners[k][1]);
    s.put(glyphs[k]);
  }
}

void draw_labels(Screen& s, std::span<const Label> labels) {
  for (const Label& l : labels) {
    s.move(l.col, l.row);
    s.write(l.text);
  }
}

}  // namespace k55
