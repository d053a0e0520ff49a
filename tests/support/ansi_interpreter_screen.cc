// The interpreter's grid: cursor motions within the margins, erases, inserts and deletes,
// scrolls, tab stops, and reading cells back as PC cells.
#include <algorithm>

#include "tests/support/ansi_interpreter.h"

namespace quire::testing {
namespace {

// ANSI colour index (red 1, green 2, blue 4, bright 8) to the PC's (blue 1, green 2, red 4).
int PcColour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2) | (ansi & 8); }

// Index 0..15 of an SGR colour code with the given base (30 or 40), or -1.
int AnsiIndex(int code, int base) {
  if (code >= base && code <= base + 7) return code - base;
  if (code >= base + 60 && code <= base + 67) return code - base - 60 + 8;
  return -1;
}

std::optional<uint8_t> MonoAttr(const Sgr& s, bool bright_backgrounds) {
  if (s.fg != -1 || s.bg != -1) return std::nullopt;
  if (s.conceal) {
    if (s.bold || s.blink || s.underline) return std::nullopt;
    return static_cast<uint8_t>(s.reverse ? 0x77 : 0x00);
  }
  if (s.reverse && s.underline) return std::nullopt;
  if (s.blink && bright_backgrounds) return std::nullopt;
  int attr = s.reverse ? 0x70 : s.underline ? 0x01 : 0x07;
  if (s.bold) attr |= 0x08;
  if (s.blink) attr |= 0x80;
  return static_cast<uint8_t>(attr);
}

// Reverse video with explicit colours shows them swapped: as an attribute it is the plain form.
Sgr WithoutReverse(Sgr s) {
  if (!s.reverse || s.fg == -1 || s.bg == -1) return s;
  const int fg = s.fg;
  s.fg = s.bg - 10;
  s.bg = fg + 10;
  std::swap(s.fg_extended, s.bg_extended);
  s.reverse = false;
  return s;
}

std::optional<uint8_t> ColourAttr(const Sgr& sgr, ColourMode mode) {
  if (sgr.reverse && (sgr.bold || sgr.blink)) return std::nullopt;  // which colour brightens varies
  const Sgr s = WithoutReverse(sgr);
  if (s.underline || s.reverse || s.conceal) return std::nullopt;
  const int fg = AnsiIndex(s.fg, 30);
  const int bg = AnsiIndex(s.bg, 40);
  if (fg < 0 || bg < 0) return std::nullopt;
  int fore = PcColour(fg);
  int back = PcColour(bg);
  if (mode.colours >= 16) {
    if (s.bold) return std::nullopt;
    if (mode.bright_backgrounds && s.blink) return std::nullopt;
    if (!mode.bright_backgrounds && back >= 8) return std::nullopt;
    if (s.blink) back |= 8;
    return static_cast<uint8_t>(back * 16 + fore);
  }
  if (fg >= 8 || bg >= 8) return std::nullopt;
  if (s.bold) fore |= 8;
  if (s.blink) back |= 8;
  return static_cast<uint8_t>(back * 16 + fore);
}

// A blank shows only its background (and under reverse its foreground, and an underline): as a
// PC cell it is a blank in light grey on that background, or on a monochrome display a normal,
// reverse or underlined blank.
std::optional<Cell> BlankCell(const Sgr& sgr, ColourMode mode) {
  const Sgr s = mode.colours == 0 ? sgr : WithoutReverse(sgr);
  if (mode.colours == 0) {
    if (s.fg != -1 || s.bg != -1) return std::nullopt;
    if (s.reverse && s.underline) return std::nullopt;
    return Cell{' ', static_cast<uint8_t>(s.reverse ? 0x70 : s.underline ? 0x01 : 0x07)};
  }
  if (s.underline || s.reverse) return std::nullopt;
  const int bg = AnsiIndex(s.bg, 40);
  if (bg < 0 || (mode.colours < 16 && bg >= 8)) return std::nullopt;
  if (!mode.bright_backgrounds && bg >= 8) return std::nullopt;
  return Cell{' ', static_cast<uint8_t>(PcColour(bg) * 16 + 7)};
}

}  // namespace

const AnsiInterpreter::ScreenCell& AnsiInterpreter::At(int x, int y) const {
  return grid_[static_cast<size_t>((y - 1) * columns_ + (x - 1))];
}

std::optional<Cell> AnsiInterpreter::PcCell(int x, int y, ColourMode mode) const {
  const ScreenCell& c = At(x, y);
  if (c.unknown) return std::nullopt;
  if (c.ch == ' ') return BlankCell(c.sgr, mode);
  const std::optional<uint8_t> attr =
      mode.colours == 0 ? MonoAttr(c.sgr, mode.bright_backgrounds) : ColourAttr(c.sgr, mode);
  if (!attr) return std::nullopt;
  return Cell{c.ch, *attr};
}

std::string AnsiInterpreter::RowText(int y) const {
  std::string text;
  for (int x = 1; x <= columns_; ++x) text.push_back(static_cast<char>(At(x, y).ch));
  return text;
}

// Erased cells take the current background colour where the terminal erases in it, and no
// other rendition.
AnsiInterpreter::ScreenCell AnsiInterpreter::Blank() const {
  ScreenCell blank;
  if (bce_) {
    blank.sgr.bg = sgr_.bg;
    blank.sgr.bg_extended = sgr_.bg_extended;
  }
  blank.erased = true;
  return blank;
}

void AnsiInterpreter::LineFeed() {
  if (y_ == bottom_) {
    ScrollUp(top_, bottom_, 1);
    ++output_scrolls_;
  } else if (y_ < rows_) {
    ++y_;
  }
}

void AnsiInterpreter::ReverseIndex() {
  if (y_ == top_) {
    ScrollDown(top_, bottom_, 1);
  } else if (y_ > 1) {
    --y_;
  }
}

void AnsiInterpreter::ScrollUp(int top, int bottom, int n) {
  n = std::min(n, bottom - top + 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = 1; x <= columns_; ++x) Mut(x, y) = y + n <= bottom ? At(x, y + n) : Blank();
  }
}

void AnsiInterpreter::ScrollDown(int top, int bottom, int n) {
  n = std::min(n, bottom - top + 1);
  for (int y = bottom; y >= top; --y) {
    for (int x = 1; x <= columns_; ++x) Mut(x, y) = y - n >= top ? At(x, y - n) : Blank();
  }
}

// Erases from (x1, y1) to (x2, y2) in reading order, as ED and EL do.
void AnsiInterpreter::EraseCells(int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    const int from = y == y1 ? x1 : 1;
    const int to = y == y2 ? x2 : columns_;
    for (int x = from; x <= to; ++x) Mut(x, y) = Blank();
  }
}

// ED and EL leave the cursor and a pending wrap alone. While a wrap is pending tmux erases as
// if the cursor were beyond the last column, xterm from the last column on, and ends the wait.
void AnsiInterpreter::EraseInDisplay(int how) {
  PendingWrapDiffers("ED");
  const int x = wrap_pending_ ? columns_ + 1 : x_;
  if (how == 0) EraseCells(x, y_, columns_, rows_);
  if (how == 1) EraseCells(1, 1, std::min(x, columns_), y_);
  if (how == 2) EraseCells(1, 1, columns_, rows_);
}

void AnsiInterpreter::EraseInLine(int how) {
  PendingWrapDiffers("EL");
  const int x = wrap_pending_ ? columns_ + 1 : x_;
  if (how == 0) EraseCells(x, y_, columns_, y_);
  if (how == 1) EraseCells(1, y_, std::min(x, columns_), y_);
  if (how == 2) EraseCells(1, y_, columns_, y_);
}

// ICH and DCH: the cursor's row from the cursor on moves right (cells pushed past the edge are
// gone) or left (blanks come in at the edge); the cursor stays. With a wrap pending tmux does
// nothing.
void AnsiInterpreter::InsertCells(int n) {
  PendingWrapDiffers("ICH");
  if (wrap_pending_) return;
  n = std::min(n, columns_ - x_ + 1);
  for (int x = columns_; x >= x_; --x) Mut(x, y_) = x - n >= x_ ? At(x - n, y_) : Blank();
}

void AnsiInterpreter::DeleteCells(int n) {
  PendingWrapDiffers("DCH");
  if (wrap_pending_) return;
  n = std::min(n, columns_ - x_ + 1);
  for (int x = x_; x <= columns_; ++x) Mut(x, y_) = x + n <= columns_ ? At(x + n, y_) : Blank();
}

// IL and DL move the rows from the cursor's to the region's bottom; the cursor stays where it
// is. Outside the region xterm ignores them, and tmux moves the rows to the screen's bottom.
void AnsiInterpreter::InsertDeleteLines(char final_byte, int n) {
  const char* name = final_byte == 'L' ? "IL" : "DL";
  if (y_ < top_ || y_ > bottom_) return Unknown(std::string(name) + " outside the region");
  PendingWrapDiffers(name);
  if (final_byte == 'L') ScrollDown(y_, bottom_, n);
  if (final_byte == 'M') ScrollUp(y_, bottom_, n);
}

void AnsiInterpreter::MoveCursor(int x, int y) {
  x_ = std::clamp(x, 1, columns_);
  y_ = std::clamp(y, 1, rows_);
  wrap_pending_ = false;
}

// CUP's and VPA's row: in origin mode counted from the region's top and kept inside it.
void AnsiInterpreter::MoveToRow(int row) {
  const bool pending = wrap_pending_;
  if (origin_) {
    MoveCursor(x_, std::min(top_ + row - 1, bottom_));
  } else {
    MoveCursor(x_, row);
  }
  wrap_pending_ = pending;
}

// CUU and CUD stop at the region's margin when they start inside it or on the far side of it:
// at the top margin from at or below it, at the bottom margin from at or above it.
void AnsiInterpreter::CursorUp(int n) {
  const int limit = y_ >= top_ ? top_ : 1;
  MoveCursor(x_, std::max(y_ - n, limit));
}

void AnsiInterpreter::CursorDown(int n) {
  const int limit = y_ <= bottom_ ? bottom_ : rows_;
  MoveCursor(x_, std::min(y_ + n, limit));
}

// HT goes to the next tab stop, or to the last column when there is none; a pending wrap
// stays.
void AnsiInterpreter::Tab(int n) {
  repeatable_ = false;
  if (wrap_pending_) return;
  for (int i = 0; i < n && x_ < columns_; ++i) {
    do {
      ++x_;
    } while (x_ < columns_ && !tab_stop(x_));
  }
}

void AnsiInterpreter::BackTab(int n) {
  for (int i = 0; i < n && x_ > 1; ++i) {
    do {
      --x_;
    } while (x_ > 1 && !tab_stop(x_));
  }
  wrap_pending_ = false;
}

void AnsiInterpreter::ResetTabStops() {
  tab_stops_.assign(static_cast<size_t>(columns_), false);
  for (int x = 9; x <= columns_; x += 8) tab_stops_[static_cast<size_t>(x - 1)] = true;
}

}  // namespace quire::testing
