// The interpreter's renditions, modes and saved state: SGR, DEC private modes with XTSAVE and
// XTRESTORE, DECSC and DECRC, the alternate screen, the scroll region and RIS.
#include <algorithm>

#include "tests/support/ansi_interpreter.h"

namespace quire::testing {
namespace {

// Index 0..15 of an SGR colour code with the given base (30 or 40), or -1.
bool IsColour(int code, int base) {
  return (code >= base && code <= base + 7) || (code >= base + 60 && code <= base + 67);
}

// SGR parameters as groups: "38:5:1;4" is {{38, 5, 1}, {4}}. An empty one is 0.
std::vector<std::vector<int>> SgrCodes(std::string_view text) {
  std::vector<std::vector<int>> codes(1, std::vector<int>(1, 0));
  for (const char c : text) {
    if (c == ';') {
      codes.emplace_back(1, 0);
    } else if (c == ':') {
      codes.back().push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& value = codes.back().back();
      value = std::min(value, 99999) * 10 + (c - '0');
    }
  }
  return codes;
}

constexpr int kTrackingModes[] = {9, 1000, 1001, 1002, 1003};
constexpr int kEncodingModes[] = {1005, 1006, 1015, 1016};
constexpr int kPlainModes[] = {1004, 1007, 2004};

template <size_t N>
bool Among(const int (&modes)[N], int mode) {
  return std::find(std::begin(modes), std::end(modes), mode) != std::end(modes);
}

}  // namespace

bool AnsiInterpreter::mode(int dec_mode) const {
  switch (dec_mode) {
    case 1: return keypad_;
    case 6: return origin_;
    case 7: return autowrap_;
    case 25: return cursor_visible_;
    case 47:
    case 1047:
    case 1049: return alt_screen_;
    case 1036: return meta_sends_escape_;
    case 2026: return in_sync_;
    default: break;
  }
  if (Among(kTrackingModes, dec_mode)) return mouse_tracking_ == dec_mode;
  if (Among(kEncodingModes, dec_mode)) return mouse_encoding_ == dec_mode;
  const auto it = flags_.find(dec_mode);
  return it != flags_.end() && it->second;
}

void AnsiInterpreter::Sgrs(std::string_view params) {
  const std::vector<std::vector<int>> codes = SgrCodes(params);
  for (size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i][0];
    if (code == 38 || code == 48) {
      int colour = 0;
      if (!ExtendedColour(codes, i, colour)) return Unknown("SGR " + std::string(params));
      (code == 38 ? sgr_.fg : sgr_.bg) = code;
      (code == 38 ? sgr_.fg_extended : sgr_.bg_extended) = colour;
    } else if (codes[i].size() > 1) {
      Unknown("SGR " + std::string(params));
    } else if (code == 0) {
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
    } else if (IsColour(code, 30) || code == 39) {
      sgr_.fg = code == 39 ? -1 : code;
      sgr_.fg_extended = 0;
    } else if (IsColour(code, 40) || code == 49) {
      sgr_.bg = code == 49 ? -1 : code;
      sgr_.bg_extended = 0;
    } else if (code == 10) {
      // The primary font, which ANSI.SYS-like terminals leave their graphics font by.
    } else {
      Unknown("SGR " + std::to_string(code));
    }
  }
}

// SGR 38 and 48 in either form: "38;5;n" and "38;2;r;g;b" take the parameters after them,
// "38:5:n" and "38:2:[id]:r:g:b" carry them as sub-parameters.
bool AnsiInterpreter::ExtendedColour(const std::vector<std::vector<int>>& codes, size_t& i, int& colour) {
  std::vector<int> args(codes[i].begin() + 1, codes[i].end());
  const bool colons = !args.empty();
  if (!colons) {
    const size_t wanted = i + 1 < codes.size() && codes[i + 1][0] == 2 ? 4 : 2;
    for (size_t k = 1; k <= wanted && i + k < codes.size(); ++k) args.push_back(codes[i + k][0]);
    i += args.size();
  }
  if (args.size() == 2 && args[0] == 5 && args[1] <= 255) {
    colour = args[1];
    return true;
  }
  if (colons && args.size() == 5 && args[0] == 2) args.erase(args.begin() + 1);  // the colour space
  if (args.size() != 4 || args[0] != 2) return false;
  if (std::any_of(args.begin() + 1, args.end(), [](int v) { return v > 255; })) return false;
  colour = Sgr::kDirectColour | args[1] << 16 | args[2] << 8 | args[3];
  return true;
}

void AnsiInterpreter::DecMode(int mode, bool on) {
  switch (mode) {
    case 1: keypad_ = on; return;
    case 6:
      origin_ = on;
      return MoveCursor(1, on ? top_ : 1);
    case 7: autowrap_ = on; return;
    case 25: cursor_visible_ = on; return;
    case 1036: meta_sends_escape_ = on; return;
    case 2026:
      if (in_sync_ && !on) ++sync_frames_;
      in_sync_ = on;
      return;
    case 47:
    case 1047:
    case 1049: return AltScreen(mode, on);
    default:
      if (!MouseMode(mode, on)) Unknown("DEC mode " + std::to_string(mode));
  }
}

// The mouse's modes, focus reports, bracketed paste and alternate scroll: only remembered. The
// tracking modes are one setting, and resetting any of them ends tracking (as xterm and tmux
// do); an encoding is reset only by its own number.
bool AnsiInterpreter::MouseMode(int mode, bool on) {
  if (Among(kTrackingModes, mode)) {
    mouse_tracking_ = on ? mode : 0;
  } else if (Among(kEncodingModes, mode)) {
    if (on || mouse_encoding_ == mode) mouse_encoding_ = on ? mode : 0;
  } else if (Among(kPlainModes, mode)) {
    flags_[mode] = on;
  } else {
    return false;
  }
  return true;
}

// 1049 saves the cursor as DECSC does on entering and puts it back on leaving; tmux puts back
// only its place and the pen, xterm all that DECSC saves.
void AnsiInterpreter::AltScreen(int mode, bool on) {
  if (on == alt_screen_) return;
  if (on) {
    if (mode == 1049) {
      alt_saved_ = xterm_saved_[0] = Saved();
    }
    alt_screen_ = true;
    saved_main_ = grid_;
    ScreenCell blank;  // in the default colours, whatever the pen (tmux)
    blank.erased = true;
    std::fill(grid_.begin(), grid_.end(), blank);
    return;
  }
  alt_screen_ = false;
  grid_ = saved_main_;
  if (mode != 1049) return;
  SavedCursor tmux = Saved();
  tmux.x = alt_saved_.x;
  tmux.y = alt_saved_.y;
  tmux.sgr = alt_saved_.sgr;
  tmux.wrap_pending = false;
  if (tmux != xterm_saved_[0]) Unknown("leaving the alternate screen with more than the cursor changed");
  Restore(tmux);
}

// XTSAVE and XTRESTORE: the values of private modes kept and put back, each by its number.
void AnsiInterpreter::SaveModes(const std::vector<int>& params) {
  for (const int m : params) saved_modes_[m] = mode(m);
}

void AnsiInterpreter::RestoreModes(const std::vector<int>& params) {
  for (const int m : params) {
    const auto it = saved_modes_.find(m);
    if (it != saved_modes_.end() && mode(m) != it->second) DecMode(m, it->second);
  }
}

AnsiInterpreter::SavedCursor AnsiInterpreter::Saved() const {
  return {x_, y_, wrap_pending_, sgr_, g0_graphics_, g1_graphics_, shifted_out_, origin_};
}

void AnsiInterpreter::Restore(const SavedCursor& saved) {
  sgr_ = saved.sgr;
  g0_graphics_ = saved.g0_graphics;
  g1_graphics_ = saved.g1_graphics;
  shifted_out_ = saved.shifted_out;
  origin_ = saved.origin;
  MoveCursor(saved.x, saved.y);
  wrap_pending_ = saved.wrap_pending;
}

// DECSC: the place, the pen, the character sets and their shift, origin mode and a pending
// wrap, as xterm and tmux save them (autowrap is not saved by either).
void AnsiInterpreter::SaveCursor() {
  saved_ = xterm_saved_[alt_screen_ ? 1 : 0] = Saved();
}

// DECRC. tmux does not put a pending wrap back, and keeps one saved cursor for both screens; a
// restore in origin mode to a place outside the region is confined to it by xterm only.
void AnsiInterpreter::RestoreCursor() {
  if (saved_ != xterm_saved_[alt_screen_ ? 1 : 0]) Unknown("DECRC of a cursor saved on the other screen");
  if (saved_.wrap_pending) Unknown("DECRC of a pending wrap");
  if (saved_.origin && (saved_.y < top_ || saved_.y > bottom_)) Unknown("DECRC outside the region");
  Restore(saved_);
}

// DECSTBM. A missing or 0 top is the first row; a bottom past the last row is the last row. A
// bottom of 0 is the last row to xterm and the first to tmux. A region of fewer than two rows is
// refused. The cursor goes home: in origin mode xterm's home is the region's top, tmux's the
// screen's.
void AnsiInterpreter::SetRegion(const std::vector<int>& p) {
  const int top = p[0] > 0 ? p[0] : 1;
  if (p.size() > 1 && p[1] == 0) Unknown("DECSTBM with a bottom of 0");
  const int bottom = std::min(p.size() > 1 && p[1] > 0 ? p[1] : rows_, rows_);
  if (top >= bottom) return;
  top_ = top;
  bottom_ = bottom;
  if (origin_ && top_ > 1) Unknown("DECSTBM in origin mode");
  MoveCursor(1, 1);
}

// RIS: the screen cleared in the default colours and every setting as at power-on. tmux stays
// on the alternate screen; what xterm does there differs.
void AnsiInterpreter::Reset() {
  if (alt_screen_) Unknown("RIS on the alternate screen");
  sgr_ = Sgr{};
  ScreenCell blank;
  blank.erased = true;
  std::fill(grid_.begin(), grid_.end(), blank);
  top_ = 1;
  bottom_ = rows_;
  origin_ = false;
  x_ = y_ = 1;
  wrap_pending_ = false;
  g0_graphics_ = g1_graphics_ = shifted_out_ = false;
  ResetTabStops();
  last_printed_.reset();
  saved_ = alt_saved_ = xterm_saved_[0] = xterm_saved_[1] = SavedCursor{};
  cursor_visible_ = autowrap_ = true;
  keypad_ = keypad_app_ = meta_sends_escape_ = in_sync_ = false;
  mouse_tracking_ = mouse_encoding_ = 0;
  flags_.clear();
}

}  // namespace quire::testing
