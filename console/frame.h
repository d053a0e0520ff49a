// The text screen as a plain value: 80 columns by a number of rows of two-byte cells, plus the
// cursor and the meaning of attribute bit 7. A terminal backend compares two frames to decide
// what to send, so a frame must be cheap to copy and compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quire {

inline constexpr int kScreenColumns = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Frame {
  int rows = 25;
  std::vector<Cell> cells = std::vector<Cell>(25 * kScreenColumns);
  int cursor_x = 1;  // absolute, 1-based
  int cursor_y = 1;
  bool cursor_visible = false;
  // true: attribute bit 7 selects a bright background; false: it makes the cell blink.
  bool bright_backgrounds = false;

  Frame() = default;
  explicit Frame(int row_count)
      : rows(row_count), cells(static_cast<size_t>(row_count) * kScreenColumns) {}

  // 1-based column and row; callers keep them inside the frame.
  Cell& at(int x, int y) { return cells[static_cast<size_t>((y - 1) * kScreenColumns + (x - 1))]; }
  const Cell& at(int x, int y) const {
    return cells[static_cast<size_t>((y - 1) * kScreenColumns + (x - 1))];
  }

  bool operator==(const Frame&) const = default;
};

// A block of whole rows moved by the console's insert or delete line. Rows top..bottom (1-based,
// inclusive) move up by `lines` when it is positive (delete line) and down when it is negative
// (insert line); the rows that come free are blank. Terminals can do this themselves, so the
// backend sends it as a scroll of that region instead of redrawing the rows.
struct ScrollOp {
  int top = 1;
  int bottom = 1;
  int lines = 0;
  bool operator==(const ScrollOp&) const = default;
};

// Applies a scroll to a frame the way the terminal applies it to what it shows; the rows that come
// free are filled with `blank`.
void ApplyScroll(Frame& frame, const ScrollOp& op, Cell blank);

}  // namespace quire
