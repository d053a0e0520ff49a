#include "tests/support/ansi_interpreter.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/utf8.h"

namespace quire::testing {
namespace {

constexpr char kEsc = '\x1b';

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

// Characters that DEC special graphics (with the arrows and block that terminfo adds) replace.
bool IsGraphic(char c) { return (c >= 0x5F && c <= 0x7E) || c == '+' || c == ',' || c == '-' || c == '.' || c == '0'; }

// Parameters of a CSI sequence; an empty one is -1 (its default).
std::vector<int> Params(std::string_view text) {
  std::vector<int> params;
  int value = -1;
  for (const char c : text) {
    if (c == ';') {
      params.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    }
  }
  params.push_back(value);
  return params;
}

int Param(const std::vector<int>& params, size_t i, int fallback) {
  return i < params.size() && params[i] > 0 ? params[i] : fallback;
}

}  // namespace

AnsiInterpreter::AnsiInterpreter(int columns, int rows, bool back_colour_erase)
    : columns_(columns), rows_(rows), bce_(back_colour_erase), bottom_(rows) {
  ScreenCell blank;
  blank.erased = true;
  grid_.assign(static_cast<size_t>(columns * rows), blank);
}

const AnsiInterpreter::ScreenCell& AnsiInterpreter::At(int x, int y) const {
  return grid_[static_cast<size_t>((y - 1) * columns_ + (x - 1))];
}

namespace {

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

bool AnsiInterpreter::in_acs() const { return shifted_out_ ? g1_graphics_ : g0_graphics_; }

uint8_t AnsiInterpreter::AcsByte(char name) {
  switch (name) {
    case 'j': return 0xD9;
    case 'k': return 0xBF;
    case 'l': return 0xDA;
    case 'm': return 0xC0;
    case 'n': return 0xC5;
    case 'q': return 0xC4;
    case 't': return 0xC3;
    case 'u': return 0xB4;
    case 'v': return 0xC1;
    case 'w': return 0xC2;
    case 'x': return 0xB3;
    case 'a': return 0xB1;
    case '0': return 0xDB;
    case '`': return 0x04;
    case 'f': return 0xF8;
    case 'g': return 0xF1;
    case 'y': return 0xF3;
    case 'z': return 0xF2;
    case '{': return 0xE3;
    case '}': return 0x9C;
    case '~': return 0xFA;
    case '+': return 0x1A;
    case ',': return 0x1B;
    case '-': return 0x18;
    case '.': return 0x19;
    default: return '?';
  }
}

void AnsiInterpreter::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (pending_.empty()) {
      if (c == kEsc || byte >= 0x80) {
        pending_.push_back(c);
        if (byte >= 0x80 && DecodeUtf8Char(pending_).status == Utf8Char::kBad) {
          Unknown(pending_);
          pending_.clear();
        }
      } else if (byte < 0x20 || byte == 0x7F) {
        Control(byte);
      } else {
        Print(byte, c);
      }
      continue;
    }
    pending_.push_back(c);
    if (pending_[0] != kEsc) {  // inside a UTF-8 character
      const Utf8Char decoded = DecodeUtf8Char(pending_);
      if (decoded.status == Utf8Char::kBad) {
        Unknown(pending_);
        pending_.clear();
      } else if (decoded.status == Utf8Char::kChar) {
        Print(decoded.code_point, '?');
        pending_.clear();
      }
      continue;
    }
    const bool csi = pending_.size() > 2 && pending_[1] == '[';
    if (pending_.size() == 2 && (c == '[' || c == '(' || c == ')')) continue;
    if (csi && !(byte >= 0x40 && byte <= 0x7E)) continue;
    const std::string seq = std::move(pending_);
    pending_.clear();
    if (csi) {
      Csi(seq);
    } else {
      Escape(seq);
    }
  }
}

// Erased cells take the current background colour where the terminal erases in it, and no
// other rendition.
AnsiInterpreter::ScreenCell AnsiInterpreter::Blank() const {
  ScreenCell blank;
  if (bce_) blank.sgr.bg = sgr_.bg;
  blank.erased = true;
  return blank;
}

void AnsiInterpreter::Print(char32_t code_point, char raw) {
  if (wrap_pending_ && autowrap_) {
    x_ = 1;
    LineFeed();
  }
  wrap_pending_ = false;
  ScreenCell cell;
  cell.sgr = sgr_;
  if (in_acs() && code_point < 0x80 && IsGraphic(raw)) {
    cell.acs = true;
    cell.raw = raw;
    cell.ch = AcsByte(raw);
  } else if (const std::optional<uint8_t> ch = Cp437FromCodePoint(code_point); ch) {
    cell.ch = *ch;
    cell.raw = code_point < 0x80 ? raw : '?';
  } else {
    cell.unknown = true;
  }
  Mut(x_, y_) = cell;
  if (x_ < columns_) {
    ++x_;
  } else {
    wrap_pending_ = autowrap_;
  }
}

void AnsiInterpreter::Control(uint8_t byte) {
  switch (byte) {
    case '\r':
      x_ = 1;
      wrap_pending_ = false;
      return;
    case '\n':
    case '\v':
    case '\f':
      wrap_pending_ = false;
      LineFeed();
      return;
    case '\b':
      x_ = std::max(1, x_ - 1);
      wrap_pending_ = false;
      return;
    case '\t':
      x_ = std::min(columns_, (x_ - 1) / 8 * 8 + 9);
      return;
    case '\a':
      return;
    case 0x0E:
      shifted_out_ = true;
      return;
    case 0x0F:
      shifted_out_ = false;
      return;
    default:
      Unknown(std::string(1, static_cast<char>(byte)));
  }
}

void AnsiInterpreter::Escape(std::string_view seq) {
  if (seq == "\x1b(0") {
    g0_graphics_ = true;
  } else if (seq == "\x1b(B") {
    g0_graphics_ = false;
  } else if (seq == "\x1b)0") {
    g1_graphics_ = true;
  } else if (seq == "\x1b)B") {
    g1_graphics_ = false;
  } else if (seq == "\x1b=" || seq == "\x1b>") {
    // Application or numeric keypad: nothing on the screen changes.
  } else if (seq == "\x1b" "D") {
    // IND: a line feed without a return, and at the region's bottom a scroll asked for.
    if (y_ == bottom_) {
      ScrollUp(top_, bottom_, 1);
    } else if (y_ < rows_) {
      ++y_;
    }
  } else if (seq == "\x1b" "M") {
    if (y_ == top_) {
      ScrollDown(top_, bottom_, 1);
    } else if (y_ > 1) {
      --y_;
    }
  } else if (seq == "\x1b" "7") {
    saved_x_ = x_;
    saved_y_ = y_;
  } else if (seq == "\x1b" "8") {
    MoveCursor(saved_x_, saved_y_);
  } else {
    Unknown(seq);
  }
}

void AnsiInterpreter::Csi(std::string_view seq) {
  const bool dec_private = seq.size() > 2 && seq[2] == '?';
  const char final_byte = seq.back();
  std::string_view body = seq.substr(dec_private ? 3 : 2);
  body.remove_suffix(1);
  std::string intermediates;
  while (!body.empty() && body.back() >= 0x20 && body.back() <= 0x2F) {
    intermediates.insert(intermediates.begin(), body.back());
    body.remove_suffix(1);
  }
  const std::vector<int> p = Params(body);
  const int n = Param(p, 0, 1);
  if (dec_private) {
    if (final_byte == 'p' && intermediates == "$") return;  // DECRQM: the answer is input
    if (final_byte != 'h' && final_byte != 'l') return Unknown(seq);
    for (const int mode : p) DecMode(mode, final_byte == 'h');
    return;
  }
  if (intermediates == " " && final_byte == 'q') {
    cursor_shape_ = std::max(p[0], 0);
    return;
  }
  if (!intermediates.empty()) return Unknown(seq);
  switch (final_byte) {
    case 'H':
    case 'f': return MoveCursor(Param(p, 1, 1), n);
    case 'A': return MoveCursor(x_, y_ - n);
    case 'B': return MoveCursor(x_, y_ + n);
    case 'C': return MoveCursor(x_ + n, y_);
    case 'D': return MoveCursor(x_ - n, y_);
    case 'G': return MoveCursor(n, y_);
    case 'd': return MoveCursor(x_, n);
    case 'J': {
      const int how = std::max(p[0], 0);
      if (how == 0) EraseCells(x_, y_, columns_, rows_);
      if (how == 1) EraseCells(1, 1, x_, y_);
      if (how == 2) EraseCells(1, 1, columns_, rows_);
      wrap_pending_ = false;
      return;
    }
    case 'K': {
      const int how = std::max(p[0], 0);
      if (how == 0) EraseCells(x_, y_, columns_, y_);
      if (how == 1) EraseCells(1, y_, x_, y_);
      if (how == 2) EraseCells(1, y_, columns_, y_);
      wrap_pending_ = false;
      return;
    }
    case 'L':
    case 'M':
      if (y_ < top_ || y_ > bottom_) return;
      if (final_byte == 'L') ScrollDown(y_, bottom_, n);
      if (final_byte == 'M') ScrollUp(y_, bottom_, n);
      return MoveCursor(1, y_);
    case '@': return InsertCells(n);
    case 'P': return DeleteCells(n);
    case 'X': return EraseCells(x_, y_, std::min(columns_, x_ + n - 1), y_);
    case 'S': return ScrollUp(top_, bottom_, n);
    case 'T': return ScrollDown(top_, bottom_, n);
    case 'r': {
      const int top = Param(p, 0, 1);
      const int bottom = Param(p, 1, rows_);
      if (top >= bottom || bottom > rows_) return;  // xterm ignores a region of fewer than 2 rows
      top_ = top;
      bottom_ = bottom;
      return MoveCursor(1, 1);
    }
    case 'm': return Sgrs(p);
    case 't': return;  // window operations (title stack): nothing on the screen
    default: return Unknown(seq);
  }
}

void AnsiInterpreter::Sgrs(const std::vector<int>& params) {
  for (const int code : params) {
    if (code <= 0) {
      sgr_ = Sgr{};
    } else if (code == 1 || code == 22) {
      sgr_.bold = code == 1;
    } else if (code == 4 || code == 24) {
      sgr_.underline = code == 4;
    } else if (code == 5 || code == 25) {
      sgr_.blink = code == 5;
    } else if (code == 7 || code == 27) {
      sgr_.reverse = code == 7;
    } else if (code == 8 || code == 28) {
      sgr_.conceal = code == 8;
    } else if (AnsiIndex(code, 30) >= 0) {
      sgr_.fg = code;
    } else if (code == 39) {
      sgr_.fg = -1;
    } else if (AnsiIndex(code, 40) >= 0) {
      sgr_.bg = code;
    } else if (code == 49) {
      sgr_.bg = -1;
    } else if (code == 10) {
      // The primary font, which ANSI.SYS-like terminals leave their graphics font by.
    } else {
      Unknown("SGR " + std::to_string(code));
    }
  }
}

void AnsiInterpreter::DecMode(int mode, bool on) {
  switch (mode) {
    case 1: keypad_ = on; return;
    case 7: autowrap_ = on; return;
    case 25: cursor_visible_ = on; return;
    case 1036: meta_sends_escape_ = on; return;
    case 9: case 1000: case 1001: case 1002: case 1003: case 1004: case 1005: case 1006: case 1007:
    case 1015: case 1016: case 2004:
      if (on) {
        input_modes_.insert(mode);
      } else {
        input_modes_.erase(mode);
      }
      return;
    case 2026:
      if (in_sync_ && !on) ++sync_frames_;
      in_sync_ = on;
      return;
    case 47:
    case 1047:
    case 1049:
      if (on == alt_screen_) return;
      alt_screen_ = on;
      if (on) {
        saved_main_ = grid_;
        if (mode == 1049) {
          saved_x_ = x_;
          saved_y_ = y_;
        }
        std::fill(grid_.begin(), grid_.end(), Blank());
      } else {
        grid_ = saved_main_;
        if (mode == 1049) MoveCursor(saved_x_, saved_y_);
      }
      return;
    default:
      Unknown("DEC mode " + std::to_string(mode));
  }
}

// ICH and DCH: the cursor's row from the cursor on moves right (cells pushed past the edge are
// gone) or left (blanks come in at the edge); the cursor stays.
void AnsiInterpreter::InsertCells(int n) {
  wrap_pending_ = false;
  n = std::min(n, columns_ - x_ + 1);
  for (int x = columns_; x >= x_; --x) Mut(x, y_) = x - n >= x_ ? At(x - n, y_) : Blank();
}

void AnsiInterpreter::DeleteCells(int n) {
  wrap_pending_ = false;
  n = std::min(n, columns_ - x_ + 1);
  for (int x = x_; x <= columns_; ++x) Mut(x, y_) = x + n <= columns_ ? At(x + n, y_) : Blank();
}

void AnsiInterpreter::LineFeed() {
  if (y_ == bottom_) {
    ScrollUp(top_, bottom_, 1);
    ++output_scrolls_;
  } else if (y_ < rows_) {
    ++y_;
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

void AnsiInterpreter::MoveCursor(int x, int y) {
  x_ = std::clamp(x, 1, columns_);
  y_ = std::clamp(y, 1, rows_);
  wrap_pending_ = false;
}

}  // namespace quire::testing
