// A small terminal of our own for tests: it applies the ECMA-48 / xterm sequences the console
// sends to a grid of cells, so a test can check what a user would see. Characters are decoded
// from UTF-8 back to code page 437; SGR renditions go back to PC attributes on request.
//
// It behaves as xterm and tmux do where they agree, and it is checked against tmux
// (tests/console/interpreter_against_tmux_test.cc). A character written in the last column leaves
// the cursor there with a wrap pending until the next one wraps (when autowrap is on); erasing
// and scrolling fill with the current background when back_colour_erase is set. Where terminals
// are known to disagree (an IL outside the scroll region, an erase while a wrap is pending, ...)
// it does what one of them does and records the sequence in unknown(), so that a check of the
// writer fails whenever the writer relies on it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "console/frame.h"

namespace quire::testing {

// The rendition a cell was written with, as SGR left it: colour codes as sent (30..37, 90..97;
// 40..47, 100..107), -1 for the terminal's default. An extended colour (SGR 38 or 48) has the
// code 38 or 48, and the colour itself in fg_extended or bg_extended: a palette index 0..255, or
// kDirectColour | 0xRRGGBB. No PC attribute looks like an extended colour.
struct Sgr {
  static constexpr int kDirectColour = 1 << 24;
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool conceal = false;
  int fg_extended = 0;
  int bg_extended = 0;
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
    char32_t code_point = U' ';  // the character as received (for acs cells, raw)
  };

  AnsiInterpreter(int columns, int rows, bool back_colour_erase = true);

  void Feed(std::string_view bytes);

  // How the terminal played takes part beyond the screen: whether it keeps saved modes (XTSAVE,
  // XTRESTORE), and whether it answers DECRQM and DECRQSS for the cursor's style; the answers it
  // would send, in order, are taken with TakeAnswers. By default it keeps saved modes and answers
  // nothing, as tmux does.
  void KeepsSavedModes(bool keeps) { keeps_saved_modes_ = keeps; }
  void AnswersQueries(bool answers) { answers_queries_ = answers; }
  std::string TakeAnswers() { return std::exchange(answers_, {}); }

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
  // A character was written in the last column and the next one goes to the next row first.
  bool wrap_pending() const { return wrap_pending_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // last DECSCUSR parameter, -1 if none
  bool alt_screen() const { return alt_screen_; }
  bool autowrap() const { return autowrap_; }
  bool origin_mode() const { return origin_; }
  bool keypad_transmit() const { return keypad_; }          // DECCKM, DEC mode 1
  bool keypad_application() const { return keypad_app_; }  // DECKPAM (ESC =) against DECKPNM (ESC >)
  bool meta_sends_escape() const { return meta_sends_escape_; }
  // Whether DEC private mode `dec_mode` is set. The mouse tracking modes (9, 1000..1003) are one
  // setting, as are the mouse encodings (1005, 1006, 1015, 1016): setting one clears the others.
  bool mode(int dec_mode) const;
  bool tab_stop(int x) const { return x >= 1 && x <= columns_ && tab_stops_[static_cast<size_t>(x - 1)]; }
  int region_top() const { return top_; }
  int region_bottom() const { return bottom_; }
  bool in_sync() const { return in_sync_; }
  int sync_frames() const { return sync_frames_; }  // ends of synchronized output seen
  bool in_acs() const;
  const Sgr& sgr() const { return sgr_; }
  // Times the screen scrolled because text ran off the bottom (never wanted from the console).
  int output_scrolls() const { return output_scrolls_; }
  // Sequences and control bytes it did not understand, as received, and sequences whose effect
  // differs between terminals, by name.
  const std::vector<std::string>& unknown() const { return unknown_; }

  // The code page 437 byte a VT100 alternate-set character stands for (single-line pieces).
  static uint8_t AcsByte(char name);

 private:
  using Grid = std::vector<ScreenCell>;
  enum class State { kGround, kUtf8, kEscape, kCsi, kString, kStringEscape };

  // What DECSC saves, and what leaving the alternate screen puts back.
  struct SavedCursor {
    int x = 1, y = 1;
    bool wrap_pending = false;
    Sgr sgr;
    bool g0_graphics = false, g1_graphics = false, shifted_out = false;
    bool origin = false;
    bool operator==(const SavedCursor&) const = default;
  };

  ScreenCell& Mut(int x, int y) { return grid_[static_cast<size_t>((y - 1) * columns_ + (x - 1))]; }
  ScreenCell Blank() const;

  // Parsing (ansi_interpreter.cc).
  void FeedByte(char c);
  void FeedEscape(char c);
  void FeedCsi(char c);
  void FeedString(char c);
  void Print(char32_t code_point, char raw);
  void Control(uint8_t byte);
  void Escape(std::string_view seq);
  void Csi(std::string_view seq);
  void CsiPrivate(std::string_view seq, char final_byte, std::string_view intermediates,
                  const std::vector<int>& params);
  void CsiMove(char final_byte, const std::vector<int>& params);
  void CsiEdit(char final_byte, const std::vector<int>& params);
  void Unknown(std::string_view what) { unknown_.emplace_back(what); }
  // Records `what` when a wrap is pending: xterm ends the wait there, where tmux keeps it.
  void StringEnded();
  void PendingWrapDiffers(std::string_view what);

  // Modes, renditions and saved state (ansi_interpreter_state.cc).
  void Sgrs(std::string_view params);
  bool ExtendedColour(const std::vector<std::vector<int>>& codes, size_t& i, int& colour);
  void DecMode(int mode, bool on);
  bool MouseMode(int mode, bool on);
  void AltScreen(int mode, bool on);
  void SaveModes(const std::vector<int>& params);
  void RestoreModes(const std::vector<int>& params);
  SavedCursor Saved() const;
  void Restore(const SavedCursor& saved);
  void SaveCursor();
  void RestoreCursor();
  void SetRegion(const std::vector<int>& params);
  void Repeat(int n);
  void Reset();

  // The grid (ansi_interpreter_screen.cc).
  void LineFeed();
  void ReverseIndex();
  void ScrollUp(int top, int bottom, int n);
  void ScrollDown(int top, int bottom, int n);
  void EraseCells(int x1, int y1, int x2, int y2);
  void EraseInDisplay(int how);
  void EraseInLine(int how);
  void InsertCells(int n);
  void DeleteCells(int n);
  void InsertDeleteLines(char final_byte, int n);
  void MoveCursor(int x, int y);
  void MoveToRow(int row);
  void CursorUp(int n);
  void CursorDown(int n);
  void Tab(int n);
  void BackTab(int n);
  void ResetTabStops();

  int columns_;
  int rows_;
  bool bce_;
  Grid grid_;
  Grid saved_main_;
  int x_ = 1, y_ = 1;
  bool wrap_pending_ = false;
  int top_ = 1, bottom_;
  bool origin_ = false;
  Sgr sgr_;
  bool g0_graphics_ = false, g1_graphics_ = false, shifted_out_ = false;
  std::vector<bool> tab_stops_;
  // The last character printed, for REP; `repeatable_` while nothing else came after it.
  std::optional<std::pair<char32_t, char>> last_printed_;
  bool repeatable_ = false;
  // DECSC keeps one saved cursor for both screens as tmux does; xterm keeps one for each screen,
  // and saves into the main screen's when the alternate screen is entered (1049).
  SavedCursor saved_;
  SavedCursor xterm_saved_[2];
  SavedCursor alt_saved_;  // what tmux puts back on leaving the alternate screen: place and pen
  bool cursor_visible_ = true;
  int cursor_shape_ = -1;
  bool alt_screen_ = false;
  bool autowrap_ = true;
  bool keypad_ = false;
  bool keypad_app_ = false;
  bool meta_sends_escape_ = false;
  bool in_sync_ = false;
  int mouse_tracking_ = 0;  // 0, 9, 1000, 1001, 1002 or 1003
  int mouse_encoding_ = 0;  // 0, 1005, 1006, 1015 or 1016
  std::map<int, bool> flags_;        // modes with no effect here: 1004, 1007, 2004
  std::map<int, bool> saved_modes_;  // XTSAVE
  int sync_frames_ = 0;
  int output_scrolls_ = 0;
  std::vector<std::string> unknown_;
  State state_ = State::kGround;
  std::string pending_;  // an escape sequence or UTF-8 character not yet complete
  bool string_is_osc_ = false;
  std::string string_;  // the text of the control string being read
  char string_kind_ = 0;  // its introducer: ']', 'P', 'X', '^' or '_'
  bool keeps_saved_modes_ = true;
  bool answers_queries_ = false;
  std::string answers_;
};

}  // namespace quire::testing
