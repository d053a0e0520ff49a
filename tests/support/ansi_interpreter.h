// A small terminal of our own for tests: it applies the ECMA-48 / xterm sequences the console
// sends to a grid of cells, so a test can check what a user would see. Characters are decoded
// from UTF-8 back to code page 437; SGR renditions go back to PC attributes on request.
//
// It behaves like xterm where terminals differ: a character written in the last column leaves the
// cursor there until the next one wraps (when autowrap is on); erasing and scrolling fill with the
// current background when back_colour_erase is set.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame.h"

namespace quire::testing {

// The rendition a cell was written with, as SGR left it: colour codes as sent (30..37, 90..97;
// 40..47, 100..107), -1 for the terminal's default.
struct Sgr {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool conceal = false;
  bool operator==(const Sgr&) const = default;
};

// How PC attributes were mapped onto SGR, for reading them back.
struct ColourMode {
  int colours = 16;  // 0, 8 or 16
  bool bright_backgrounds = true;
};

class AnsiInterpreter {
 public:
  struct ScreenCell {
    uint8_t ch = ' ';      // code page 437 byte of the glyph (see AcsByte for line drawing)
    Sgr sgr;
    bool acs = false;      // drawn from the alternate character set; raw holds the character
    char raw = ' ';
    bool erased = false;   // blank left by an erase or a scroll, not written
    bool unknown = false;  // a glyph code page 437 does not have
  };

  AnsiInterpreter(int columns, int rows, bool back_colour_erase = true);

  void Feed(std::string_view bytes);

  // The cell as a PC cell under `mode`, or nothing when no attribute looks like it (the
  // terminal's default colours on a colour mode, a rendition the mode never uses). A blank
  // shows only its background: it reads as a blank in light grey on it (see BlankCell).
  std::optional<Cell> PcCell(int x, int y, ColourMode mode) const;
  const ScreenCell& At(int x, int y) const;

  // Rows of the grid as UTF-8-free text: code page 437 bytes; for tests that look for words.
  std::string RowText(int y) const;

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursor_x() const { return x_; }
  int cursor_y() const { return y_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // last DECSCUSR parameter, -1 if none
  bool alt_screen() const { return alt_screen_; }
  bool autowrap() const { return autowrap_; }
  bool keypad_transmit() const { return keypad_; }
  bool meta_sends_escape() const { return meta_sends_escape_; }
  // DEC private modes that change only what the terminal sends (mouse reports, paste markers,
  // focus events, alternate scroll): whether `mode` is set.
  bool input_mode(int mode) const { return input_modes_.count(mode) != 0; }
  int region_top() const { return top_; }
  int region_bottom() const { return bottom_; }
  bool in_sync() const { return in_sync_; }
  int sync_frames() const { return sync_frames_; }  // ends of synchronized output seen
  bool in_acs() const;
  const Sgr& sgr() const { return sgr_; }
  // Times the screen scrolled because text ran off the bottom (never wanted from the console).
  int output_scrolls() const { return output_scrolls_; }
  // Sequences and control bytes it did not understand, as received.
  const std::vector<std::string>& unknown() const { return unknown_; }

  // The code page 437 byte a VT100 alternate-set character stands for (single-line pieces).
  static uint8_t AcsByte(char name);

 private:
  using Grid = std::vector<ScreenCell>;

  ScreenCell& Mut(int x, int y) { return grid_[static_cast<size_t>((y - 1) * columns_ + (x - 1))]; }
  ScreenCell Blank() const;
  void Print(char32_t code_point, char raw);
  void Control(uint8_t byte);
  void Escape(std::string_view seq);
  void Csi(std::string_view seq);
  void Sgrs(const std::vector<int>& params);
  void DecMode(int mode, bool on);
  void LineFeed();
  void ScrollUp(int top, int bottom, int n);
  void ScrollDown(int top, int bottom, int n);
  void EraseCells(int x1, int y1, int x2, int y2);
  void InsertCells(int n);
  void DeleteCells(int n);
  void MoveCursor(int x, int y);
  void Unknown(std::string_view what) { unknown_.emplace_back(what); }

  int columns_;
  int rows_;
  bool bce_;
  Grid grid_;
  Grid saved_main_;
  int saved_x_ = 1, saved_y_ = 1;
  int x_ = 1, y_ = 1;
  bool wrap_pending_ = false;
  int top_ = 1, bottom_;
  Sgr sgr_;
  bool g0_graphics_ = false, g1_graphics_ = false, shifted_out_ = false;
  bool cursor_visible_ = true;
  int cursor_shape_ = -1;
  bool alt_screen_ = false;
  bool autowrap_ = true;
  bool keypad_ = false;
  bool meta_sends_escape_ = false;
  std::set<int> input_modes_;
  bool in_sync_ = false;
  int sync_frames_ = 0;
  int output_scrolls_ = 0;
  std::vector<std::string> unknown_;
  std::string pending_;  // an escape sequence or UTF-8 character not yet complete
};

}  // namespace quire::testing
