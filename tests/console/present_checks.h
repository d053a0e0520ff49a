// What the writer's tests share: the cells a terminal should show for a frame, random frames and
// the changes the reader makes to them, and the capabilities of the terminals they are sent to.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame.h"
#include "console/terminal_caps.h"
#include "tests/support/ansi_interpreter.h"

namespace quire::present_checks {

using testing::AnsiInterpreter;
using testing::ColourMode;

inline TerminalCaps CapsFor(ColourMode mode, bool utf8 = true, bool bce = true) {
  TerminalCaps caps = XtermCaps();
  caps.colours = mode.colours;
  caps.utf8 = utf8;
  caps.back_colour_erase = bce;
  return caps;
}

// What a monochrome display shows for an attribute, as one representative attribute: the
// adapter's rules, written out again here independently of the writer.
inline uint8_t MonoLook(uint8_t attr, bool bright_backgrounds) {
  const int fore = attr & 7;
  const int back = (attr >> 4) & 7;
  if (fore == 0 && back == 0) return 0x00;
  if (fore == 7 && back == 7) return 0x77;
  int look = fore == 0 && back == 7 ? 0x70 : fore == 1 && back == 0 ? 0x01 : 0x07;
  look |= attr & 0x08;
  if (!bright_backgrounds) look |= attr & 0x80;
  return static_cast<uint8_t>(look);
}

// A blank as the interpreter reads it back: only what a blank shows, its background (or on a
// monochrome display whether it is reverse or underlined).
inline uint8_t BlankLook(uint8_t attr, ColourMode mode) {
  if (mode.colours == 0) {
    if ((attr & 0x70) == 0x70) return 0x70;
    return (attr & 0x07) == 0x01 ? 0x01 : 0x07;
  }
  const int back = mode.bright_backgrounds ? attr >> 4 : (attr >> 4) & 7;
  return static_cast<uint8_t>(back * 16 + 7);
}

// The cell as the interpreter reads it back: blanks are one blank showing its background, on a
// monochrome display attributes that look alike are one attribute, and with eight colours a
// bright background is its dark colour.
inline Cell Expected(Cell cell, ColourMode mode) {
  if (cell.ch == 0x00 || cell.ch == 0xFF) cell.ch = ' ';
  if (mode.colours == 0) cell.attr = MonoLook(cell.attr, mode.bright_backgrounds);
  if (mode.colours == 8 && mode.bright_backgrounds) cell.attr &= 0x7F;
  if (cell.ch == ' ') cell.attr = BlankLook(cell.attr, mode);
  return cell;
}

inline ::testing::AssertionResult Shows(const AnsiInterpreter& term, const Frame& frame, ColourMode mode) {
  for (int y = 1; y <= frame.rows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      const Cell want = Expected(frame.at(x, y), mode);
      const std::optional<Cell> got = term.PcCell(x, y, mode);
      if (!got || *got != want) {
        return ::testing::AssertionFailure()
               << "cell (" << x << ", " << y << "): want ch " << int{want.ch} << " attr " << int{want.attr}
               << ", got " << (got ? "ch " + std::to_string(got->ch) + " attr " + std::to_string(got->attr)
                                   : std::string("an unknown cell"));
      }
    }
  }
  if (term.cursor_visible() != frame.cursor_visible) {
    return ::testing::AssertionFailure() << "cursor visible " << term.cursor_visible();
  }
  if (frame.cursor_visible && (term.cursor_x() != frame.cursor_x || term.cursor_y() != frame.cursor_y)) {
    return ::testing::AssertionFailure() << "cursor at (" << term.cursor_x() << ", " << term.cursor_y()
                                         << "), want (" << frame.cursor_x << ", " << frame.cursor_y << ")";
  }
  if (!term.unknown().empty()) return ::testing::AssertionFailure() << "unknown sequence " << term.unknown()[0];
  if (term.output_scrolls() != 0) return ::testing::AssertionFailure() << "the text scrolled the screen";
  if (term.in_sync() || term.in_acs()) return ::testing::AssertionFailure() << "frame left open";
  return ::testing::AssertionSuccess();
}

// Only escape sequences, the writer's own cursor motions (CR, LF, BS) and printable characters:
// no control byte from the book reaches the terminal.
inline bool OnlyPrintableAndEscapes(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<uint8_t>(c) < 0x20 && c != '\x1b' && c != '\r' && c != '\n' && c != '\b') return false;
    if (c == 0x7F) return false;
  }
  return true;
}

class Rng {
 public:
  explicit Rng(uint32_t seed) : engine_(seed) {}
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  uint8_t Byte() { return static_cast<uint8_t>(Between(0, 255)); }
  // Mostly a few attributes, as on a real page; now and then any.
  uint8_t Attr() {
    static constexpr uint8_t kCommon[] = {0x07, 0x1F, 0x17, 0x70, 0x4E, 0x30};
    return OneIn(3) ? Byte() : kCommon[Between(0, 5)];
  }
  uint8_t Char() {
    if (OneIn(3)) return ' ';
    if (OneIn(4)) return static_cast<uint8_t>(0xB3 + Between(0, 0xDA - 0xB3));
    return OneIn(2) ? static_cast<uint8_t>(Between('a', 'z')) : Byte();
  }

 private:
  std::mt19937 engine_;
};

inline Frame RandomFrame(Rng& rng, int rows, bool bright_backgrounds) {
  Frame frame(rows);
  frame.bright_backgrounds = bright_backgrounds;
  for (Cell& cell : frame.cells) cell = {rng.Char(), rng.Attr()};
  frame.cursor_visible = rng.OneIn(2);
  frame.cursor_x = rng.Between(1, kScreenColumns);
  frame.cursor_y = rng.Between(1, rows);
  return frame;
}

// A few changes of the kinds the reader makes: a rectangle filled, a run of text, single cells,
// the cursor moved or shown.
inline void Mutate(Rng& rng, Frame& frame) {
  const int changes = rng.Between(0, 4);
  for (int i = 0; i < changes; ++i) {
    const int x1 = rng.Between(1, kScreenColumns), y1 = rng.Between(1, frame.rows);
    const int x2 = rng.Between(x1, kScreenColumns), y2 = rng.Between(y1, std::min(frame.rows, y1 + 5));
    const Cell fill{rng.Char(), rng.Attr()};
    const bool text = rng.OneIn(2);
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) frame.at(x, y) = text ? Cell{rng.Char(), fill.attr} : fill;
    }
  }
  if (rng.OneIn(2)) frame.at(rng.Between(1, kScreenColumns), rng.Between(1, frame.rows)) = {rng.Byte(), rng.Byte()};
  if (rng.OneIn(3)) frame.cursor_visible = !frame.cursor_visible;
  if (rng.OneIn(2)) {
    frame.cursor_x = rng.Between(1, kScreenColumns);
    frame.cursor_y = rng.Between(1, frame.rows);
  }
}

// Row moves as the console makes them, applied to `frame` and listed in `ops`.
inline void RandomScrolls(Rng& rng, Frame& frame, std::vector<ScrollOp>& ops) {
  const int count = rng.Between(1, 3);
  for (int i = 0; i < count; ++i) {
    const int top = rng.Between(1, frame.rows);
    const ScrollOp op{top, rng.Between(top, frame.rows), rng.OneIn(2) ? rng.Between(1, 3) : -rng.Between(1, 3)};
    ApplyScroll(frame, op, {' ', rng.Attr()});
    ops.push_back(op);
  }
}

constexpr ColourMode kModes[] = {{16, true}, {16, false}, {8, true}, {8, false}, {0, false}};

inline std::string ModeName(ColourMode mode) {
  return std::to_string(mode.colours) + (mode.bright_backgrounds ? " colours, bright" : " colours, blink");
}

}  // namespace quire::present_checks
