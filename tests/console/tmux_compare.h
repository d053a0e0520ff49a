// The tests' ANSI interpreter set against tmux: what one shows, in the other's terms, and the
// differences between the two after the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ansi_interpreter.h"
#include "tests/support/tmux_screen.h"

namespace quire::tmux_compare {

using testing::AnsiInterpreter;
using testing::Sgr;
using testing::TmuxCell;
using testing::TmuxColour;
using testing::TmuxScreen;

// Turns an SGR colour number into tmux's terms; base is 30 for foreground and 40 for background,
// and -1, no colour set, gives the default-constructed TmuxColour.
inline TmuxColour ColourOf(int code, int extended, int base) {
  if (code == -1) return {};
  // 38 or 48 has to be caught before the basic case, where 38 - 30 = 8 would pass for the first
  // bright colour. The flag bit in extended tells a direct colour, kept in the low 24 bits, from a
  // palette index.
  if (code == base + 8) {
    if (extended & Sgr::kDirectColour) return {TmuxColour::kDirect, extended & 0xFFFFFF};
    return {TmuxColour::kPalette, extended};
  }
  // Bright colours follow the eight plain ones: with base 30, 31 gives 1 and 91 gives 91 - 30 - 60
  // + 8 = 9.
  return {TmuxColour::kBasic, code >= base + 60 ? code - base - 60 + 8 : code - base};
}

// The characters DEC special graphics replaces: only for them does the shift show.
inline bool IsDecGraphic(char32_t c) {
  return (c >= 0x5F && c <= 0x7E) || c == '+' || c == ',' || c == '-' || c == '.' || c == '0';
}

inline TmuxCell AsTmux(const AnsiInterpreter::ScreenCell& c) {
  TmuxCell cell;
  cell.code_point = c.code_point;
  cell.shifted_out = c.acs;
  cell.fg = ColourOf(c.sgr.fg, c.sgr.fg_extended, 30);
  cell.bg = ColourOf(c.sgr.bg, c.sgr.bg_extended, 40);
  const auto bit = [](bool on, uint32_t attr) { return on ? attr : 0u; };
  cell.attrs = bit(c.sgr.bold, testing::kTmuxBold) | bit(c.sgr.underline, testing::kTmuxUnderline) |
               bit(c.sgr.blink, testing::kTmuxBlink) | bit(c.sgr.reverse, testing::kTmuxReverse) |
               bit(c.sgr.conceal, testing::kTmuxHidden);
  return cell;
}

// tmux marks every character written under SO, and under G0 line drawing it writes SO itself;
// either way it is line drawing only for the graphic characters.
inline TmuxCell Normalised(TmuxCell cell) {
  // Differences passes only tmux's cells through here; the interpreter's acs is compared as it
  // stands.
  if (!IsDecGraphic(cell.code_point)) cell.shifted_out = false;
  return cell;
}

inline std::string Describe(const TmuxCell& c) {
  std::string s = "U+" + std::to_string(static_cast<uint32_t>(c.code_point)) + (c.shifted_out ? " acs" : "");
  if (!c.rendition_known) return s + " (rendition not captured)";
  return s + " fg " + std::to_string(c.fg.kind) + ":" + std::to_string(c.fg.value) + " bg " +
         std::to_string(c.bg.kind) + ":" + std::to_string(c.bg.value) + " attrs " + std::to_string(c.attrs);
}

// Appends one line to out for each value that differs, with no limit; flags are compared as 0 or
// 1.
inline void CompareState(const AnsiInterpreter& term, const testing::TmuxState& s, std::string& out) {
  const auto check = [&out](const char* what, int interpreter, int tmux) {
    if (interpreter != tmux) {
      out += std::string(what) + ": interpreter " + std::to_string(interpreter) + ", tmux " +
             std::to_string(tmux) + "\n";
    }
  };
  // The interpreter counts from 1 and tmux from 0. With a wrap pending on 80 columns tmux is
  // expected at 80, where the plain subtraction could give no more than 79.
  check("cursor column (from 0, the width while a wrap is pending)",
        term.wrap_pending() ? term.columns() : term.cursor_x() - 1, s.cursor_x);
  check("cursor row (from 0)", term.cursor_y() - 1, s.cursor_y);
  check("region top (from 0)", term.region_top() - 1, s.region_upper);
  check("region bottom (from 0)", term.region_bottom() - 1, s.region_lower);
  check("cursor visible", term.cursor_visible(), s.cursor_visible);
  check("alternate screen", term.alt_screen(), s.alternate);
  check("origin mode", term.origin_mode(), s.origin);
  check("autowrap", term.autowrap(), s.autowrap);
  // The interpreter's side is a constant, so tmux being in insert mode is always a difference.
  check("insert mode", false, s.insert);
  check("DECCKM", term.keypad_transmit(), s.keypad_cursor);
  check("DECKPAM", term.keypad_application(), s.keypad);
  check("mouse 1000", term.mode(1000), s.mouse_standard);
  check("mouse 1002", term.mode(1002), s.mouse_button);
  check("mouse 1003", term.mode(1003), s.mouse_all);
  check("mouse 1006", term.mode(1006), s.mouse_sgr);
}

// The differences, a few at most; empty when the two show the same.
inline std::string Differences(const AnsiInterpreter& term, const TmuxScreen& screen) {
  std::string out;
  // One pair of loops indexes both screens, so unequal sizes end the comparison before a cell is
  // read.
  if (term.columns() != screen.columns || term.rows() != screen.rows) return "sizes differ";
  int shown = 0;
  // Both loops test the count, so the fifth differing cell ends its row and the scan.
  for (int y = 1; y <= screen.rows && shown < 5; ++y) {
    for (int x = 1; x <= screen.columns && shown < 5; ++x) {
      TmuxCell want = AsTmux(term.At(x, y));
      const TmuxCell got = Normalised(screen.at(x, y));
      // Where tmux's rendition was not captured, the interpreter's is blanked too, leaving the
      // character and its line drawing to decide.
      if (!got.rendition_known) {
        want.fg = want.bg = TmuxColour{};
        want.attrs = 0;
        want.rendition_known = false;
      }
      if (want == got) continue;
      out += "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): interpreter " + Describe(want) +
             ", tmux " + Describe(got) + "\n";
      ++shown;
    }
  }
  // Runs even after five differing cells, so a wrong cursor or mode still shows.
  CompareState(term, screen.state, out);
  return out;
}

}  // namespace quire::tmux_compare
