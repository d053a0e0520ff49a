// The interpreter's parser and the dispatch of controls, escape and control sequences.
#include "tests/support/ansi_interpreter.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/utf8.h"

namespace quire::testing {
namespace {

constexpr char kEsc = '\x1b';
constexpr uint8_t kCan = 0x18, kSub = 0x1A;

// Parameters of a CSI sequence; an empty one is -1 (its default). Sub-parameters (after ':')
// are left to SGR, which reads them itself.
std::vector<int> Params(std::string_view text) {
  std::vector<int> params;
  int value = -1;
  bool sub = false;
  for (const char c : text) {
    if (c == ';') {
      params.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : std::min(value, 99999) * 10) + (c - '0');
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
  ResetTabStops();
}

void AnsiInterpreter::Feed(std::string_view bytes) {
  for (const char c : bytes) FeedByte(c);
}

void AnsiInterpreter::FeedByte(char c) {
  const auto byte = static_cast<uint8_t>(c);
  switch (state_) {
    case State::kGround:
      if (c == kEsc) {
        pending_.assign(1, c);
        state_ = State::kEscape;
      } else if (byte >= 0x80) {
        pending_.assign(1, c);
        state_ = State::kUtf8;
        if (DecodeUtf8Char(pending_).status == Utf8Char::kBad) {
          Unknown(pending_);
          state_ = State::kGround;
        }
      } else if (byte < 0x20 || byte == 0x7F) {
        Control(byte);
      } else {
        Print(byte, c);
      }
      return;
    case State::kUtf8: {
      pending_.push_back(c);
      const Utf8Char decoded = DecodeUtf8Char(pending_);
      if (decoded.status == Utf8Char::kBad) {
        Unknown(pending_);
        state_ = State::kGround;
      } else if (decoded.status == Utf8Char::kChar) {
        state_ = State::kGround;
        Print(decoded.code_point, '?');
      }
      return;
    }
    case State::kEscape: return FeedEscape(c);
    case State::kCsi: return FeedCsi(c);
    case State::kString:
    case State::kStringEscape: return FeedString(c);
  }
}

// After ESC: intermediates (0x20-0x2F) then a final byte; '[' opens a control sequence and
// ']', 'P', 'X', '^' and '_' a control string. Control bytes take effect on the way, as on a VT.
void AnsiInterpreter::FeedEscape(char c) {
  const auto byte = static_cast<uint8_t>(c);
  if (byte == kCan || byte == kSub) {
    state_ = State::kGround;
  } else if (c == kEsc) {
    pending_.assign(1, c);
  } else if (byte < 0x20) {
    Control(byte);
  } else if (pending_.size() == 1 && c == '[') {
    pending_.push_back(c);
    state_ = State::kCsi;
  } else if (pending_.size() == 1 && (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')) {
    string_is_osc_ = c == ']';
    string_kind_ = c;
    string_.clear();
    state_ = State::kString;
  } else if (byte <= 0x2F) {
    pending_.push_back(c);
  } else {
    pending_.push_back(c);
    state_ = State::kGround;
    repeatable_ = false;
    Escape(pending_);
  }
}

void AnsiInterpreter::FeedCsi(char c) {
  const auto byte = static_cast<uint8_t>(c);
  if (byte == kCan || byte == kSub) {
    state_ = State::kGround;
  } else if (c == kEsc) {
    pending_.assign(1, c);
    state_ = State::kEscape;
  } else if (byte < 0x20) {
    Control(byte);
  } else if (byte >= 0x80 || byte == 0x7F) {
    pending_.push_back(c);
    Unknown(pending_);
    state_ = State::kGround;
  } else {
    pending_.push_back(c);
    if (byte < 0x40) return;
    state_ = State::kGround;
    if (c != 'b') repeatable_ = false;
    Csi(pending_);
  }
}

// OSC, DCS and the other strings are swallowed whole: up to ST (ESC \), or BEL for an OSC. An
// ESC followed by anything else ends the string and starts a new sequence.
void AnsiInterpreter::FeedString(char c) {
  repeatable_ = false;
  const auto byte = static_cast<uint8_t>(c);
  if (state_ == State::kStringEscape) {
    state_ = State::kGround;
    if (c == '\\') return StringEnded();
    pending_.assign(1, kEsc);
    state_ = State::kEscape;
    return FeedEscape(c);
  }
  if (c == kEsc) {
    state_ = State::kStringEscape;
  } else if ((byte == 0x07 && string_is_osc_) || byte == kCan || byte == kSub) {
    state_ = State::kGround;
  } else {
    string_.push_back(c);
  }
}

// A whole control string: DECRQSS for the cursor's style is answered with the style there is.
void AnsiInterpreter::StringEnded() {
  if (string_kind_ != 'P' || string_ != "$q q" || !answers_queries_) return;
  answers_ += "\x1bP1$r" + std::to_string(cursor_shape_ < 0 ? 1 : cursor_shape_) + " q\x1b\\";
}

void AnsiInterpreter::PendingWrapDiffers(std::string_view what) {
  if (wrap_pending_) Unknown(std::string(what) + " with a wrap pending");
}

void AnsiInterpreter::Control(uint8_t byte) {
  repeatable_ = false;
  switch (byte) {
    case '\r':
      x_ = 1;
      wrap_pending_ = false;
      return;
    case '\n':
    case '\v':
    case '\f':
      // tmux keeps the wrap waiting across a line feed; xterm ends it.
      PendingWrapDiffers("LF");
      LineFeed();
      return;
    case '\b':
      // The cursor waits in the last column: xterm steps back from there, tmux from one beyond.
      PendingWrapDiffers("BS");
      if (!wrap_pending_) x_ = std::max(1, x_ - 1);
      wrap_pending_ = false;
      return;
    case '\t': return Tab(1);
    case '\a': return;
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
    keypad_app_ = seq == "\x1b=";  // the keypad's keys change; nothing on the screen does
  } else if (seq == "\x1b" "D") {
    PendingWrapDiffers("IND");
    // IND: a line feed without a return, and at the region's bottom a scroll asked for.
    if (y_ == bottom_) {
      ScrollUp(top_, bottom_, 1);
    } else if (y_ < rows_) {
      ++y_;
    }
  } else if (seq == "\x1b" "M") {
    PendingWrapDiffers("RI");
    ReverseIndex();
  } else if (seq == "\x1b" "E") {  // NEL
    x_ = 1;
    wrap_pending_ = false;
    LineFeed();
  } else if (seq == "\x1b" "H") {  // HTS
    PendingWrapDiffers("HTS");
    tab_stops_[static_cast<size_t>(x_ - 1)] = true;
  } else if (seq == "\x1b" "7") {
    SaveCursor();
  } else if (seq == "\x1b" "8") {
    RestoreCursor();
  } else if (seq == "\x1b" "c") {
    Reset();
  } else {
    Unknown(seq);
  }
}

void AnsiInterpreter::Csi(std::string_view seq) {
  const char marker = seq.size() > 3 ? seq[2] : '\0';
  const bool has_marker = marker == '?' || marker == '>' || marker == '<' || marker == '=';
  const char final_byte = seq.back();
  std::string_view body = seq.substr(has_marker ? 3 : 2);
  body.remove_suffix(1);
  size_t intermediates_at = body.size();
  while (intermediates_at > 0 && body[intermediates_at - 1] >= 0x20 && body[intermediates_at - 1] <= 0x2F) {
    --intermediates_at;
  }
  const std::string_view intermediates = body.substr(intermediates_at);
  body = body.substr(0, intermediates_at);
  const std::vector<int> p = Params(body);
  if (has_marker) {
    if (marker != '?') return Unknown(seq);
    return CsiPrivate(seq, final_byte, intermediates, p);
  }
  if (intermediates == " " && final_byte == 'q') {
    cursor_shape_ = std::max(p[0], 0);
    return;
  }
  if (intermediates == "$" && final_byte == 'p') return;  // DECRQM: only an answer, no effect
  if (!intermediates.empty()) return Unknown(seq);
  if (final_byte == 'm') return Sgrs(body);
  const auto among = [final_byte](std::string_view finals) { return finals.find(final_byte) != finals.npos; };
  if (among("HfABCDEFG`dZIg")) return CsiMove(final_byte, p);
  if (among("JKLM@PXSTrb")) {
    if ((final_byte == 'T' || final_byte == 'S') && p.size() > 1) return Unknown(seq);
    return CsiEdit(final_byte, p);
  }
  if (final_byte == 't') return;  // window operations (title stack): nothing on the screen
  Unknown(seq);
}

void AnsiInterpreter::CsiPrivate(std::string_view seq, char final_byte, std::string_view intermediates,
                                 const std::vector<int>& params) {
  if (intermediates == "$" && final_byte == 'p') {  // DECRQM: only an answer, no effect
    for (const int m : params) {
      if (answers_queries_) answers_ += "\x1b[?" + std::to_string(m) + ";" + (mode(m) ? "1" : "2") + "$y";
    }
    return;
  }
  if (!intermediates.empty()) return Unknown(seq);
  switch (final_byte) {
    case 'h':
    case 'l':
      for (const int mode : params) DecMode(mode, final_byte == 'h');
      return;
    case 's': return keeps_saved_modes_ ? SaveModes(params) : void();
    case 'r': return keeps_saved_modes_ ? RestoreModes(params) : void();
    default: return Unknown(seq);
  }
}

// Cursor motions and tab stops.
void AnsiInterpreter::CsiMove(char final_byte, const std::vector<int>& p) {
  const int n = Param(p, 0, 1);
  switch (final_byte) {
    case 'H':
    case 'f':
      MoveCursor(Param(p, 1, 1), 1);
      return MoveToRow(n);
    case 'A': return CursorUp(n);
    case 'B': return CursorDown(n);
    case 'E':
      CursorDown(n);
      x_ = 1;
      return;
    case 'F':
      CursorUp(n);
      x_ = 1;
      return;
    case 'C': return MoveCursor(x_ + n, y_);
    case 'D':
      PendingWrapDiffers("CUB");
      return MoveCursor((wrap_pending_ ? columns_ + 1 : x_) - n, y_);
    case 'G':
    case '`': return MoveCursor(n, y_);
    case 'd':
      // tmux keeps a pending wrap across VPA; xterm ends it.
      PendingWrapDiffers("VPA");
      return MoveToRow(n);
    case 'I': return Tab(n);
    case 'Z': return BackTab(n);
    case 'g': {
      PendingWrapDiffers("TBC");
      const int how = std::max(p[0], 0);
      if (how == 0) tab_stops_[static_cast<size_t>(x_ - 1)] = false;
      if (how == 3) std::fill(tab_stops_.begin(), tab_stops_.end(), false);
      return;
    }
    default: return;
  }
}

// Erases, inserts and deletes, scrolls, the region and REP.
void AnsiInterpreter::CsiEdit(char final_byte, const std::vector<int>& p) {
  const int n = Param(p, 0, 1);
  switch (final_byte) {
    case 'J': return EraseInDisplay(std::max(p[0], 0));
    case 'K': return EraseInLine(std::max(p[0], 0));
    case 'L':
    case 'M': return InsertDeleteLines(final_byte, n);
    case '@': return InsertCells(n);
    case 'P': return DeleteCells(n);
    case 'X':
      PendingWrapDiffers("ECH");
      if (!wrap_pending_) EraseCells(x_, y_, std::min(columns_, x_ + n - 1), y_);
      return;
    case 'S':
      PendingWrapDiffers("SU");
      return ScrollUp(top_, bottom_, n);
    case 'T':
      PendingWrapDiffers("SD");
      return ScrollDown(top_, bottom_, n);
    case 'r': return SetRegion(p);
    case 'b': return Repeat(n);
    default: return;
  }
}

void AnsiInterpreter::Print(char32_t code_point, char raw) {
  if (wrap_pending_) {
    if (autowrap_) {
      x_ = 1;
      LineFeed();
    } else {
      // tmux drops the character; xterm writes it over the last column.
      Unknown("a character after autowrap went off with a wrap pending");
    }
  }
  wrap_pending_ = false;
  ScreenCell cell;
  cell.sgr = sgr_;
  cell.code_point = code_point;
  if (in_acs() && code_point < 0x80 && (raw == '+' || raw == ',' || raw == '-' || raw == '.' || raw == '0' ||
                                        (raw >= 0x5F && raw <= 0x7E))) {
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
  last_printed_.emplace(code_point, raw);
  repeatable_ = code_point < 0x80;
}

// REP: the last character printed, n times more, as printing it would. xterm repeats it
// whatever came between; tmux only right after it, a plain ASCII one, and never past the row's
// end.
void AnsiInterpreter::Repeat(int n) {
  if (!last_printed_) return;
  if (!repeatable_) Unknown("REP of a character not just printed");
  if (wrap_pending_ || n > columns_ - x_ + 1) Unknown("REP past the row's end");
  const auto [code_point, raw] = *last_printed_;
  for (int i = 0; i < n; ++i) Print(code_point, raw);
  repeatable_ = false;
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

}  // namespace quire::testing
