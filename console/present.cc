#include "console/present.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/cp437.h"

namespace quire {
namespace {

constexpr char kCsi[] = "\x1b[";

// How a cell looks on the terminal: SGR colour codes (30..37 or 90..97, 40..47 or 100..107; -1
// for the terminal's own default) and renditions.
struct Pen {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool conceal = false;
  bool operator==(const Pen&) const = default;
};

// The PC's colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

Pen ColourPen(uint8_t attr, bool bright_backgrounds, int colours) {
  const int fore = attr & 0x0F;
  int back = attr >> 4;
  Pen pen;
  if (!bright_backgrounds) {
    pen.blink = back >= 8;
    back &= 7;
  }
  if (colours >= 16) {
    pen.fg = (fore < 8 ? 30 : 90) + AnsiColour(fore & 7);
    pen.bg = (back < 8 ? 40 : 100) + AnsiColour(back & 7);
    return pen;
  }
  // Eight colours: the bright halves as bold and as blink (the Linux console shows a blinking
  // cell on a bright background).
  pen.fg = 30 + AnsiColour(fore & 7);
  pen.bg = 40 + AnsiColour(back & 7);
  pen.bold = fore >= 8;
  pen.blink = pen.blink || back >= 8;
  return pen;
}

// What the monochrome adapter makes of an attribute: black on black and white on white hide the
// character, black on white is reverse, blue on black underlined; bit 3 is intensity.
Pen MonoPen(uint8_t attr, bool bright_backgrounds) {
  const int fore = attr & 7;
  const int back = (attr >> 4) & 7;
  Pen pen;
  if (fore == back && (fore == 0 || fore == 7)) {
    pen.conceal = true;
    pen.reverse = fore == 7;
    return pen;
  }
  pen.reverse = fore == 0 && back == 7;
  pen.underline = fore == 1 && back == 0;
  pen.bold = (attr & 0x08) != 0;
  pen.blink = !bright_backgrounds && (attr & 0x80) != 0;
  return pen;
}

Pen PenFor(uint8_t attr, bool bright_backgrounds, int colours) {
  return colours == 0 ? MonoPen(attr, bright_backgrounds) : ColourPen(attr, bright_backgrounds, colours);
}

bool TurnsOff(const Pen& from, const Pen& to) {
  return (from.bold && !to.bold) || (from.underline && !to.underline) || (from.blink && !to.blink) ||
         (from.reverse && !to.reverse) || (from.conceal && !to.conceal) || (from.fg != -1 && to.fg == -1) ||
         (from.bg != -1 && to.bg == -1);
}

// SGR from `from` (nothing: not known) to `to`: only what changes, or a reset first when something
// must be switched off.
void AppendSgr(std::string& out, const std::optional<Pen>& from, const Pen& to) {
  const bool reset = !from || TurnsOff(*from, to);
  const Pen base = reset ? Pen{} : *from;
  std::string params = reset ? "0" : "";
  const auto add = [&](bool wanted, int code) {
    if (!wanted) return;
    if (!params.empty()) params += ';';
    params += std::to_string(code);
  };
  add(to.bold && !base.bold, 1);
  add(to.underline && !base.underline, 4);
  add(to.blink && !base.blink, 5);
  add(to.reverse && !base.reverse, 7);
  add(to.conceal && !base.conceal, 8);
  add(to.fg != base.fg, to.fg);
  add(to.bg != base.bg, to.bg);
  out += kCsi;
  out += params;
  out += 'm';
}

struct Glyph {
  std::string_view text;
  bool acs = false;  // drawn from the alternate character set
  bool operator==(const Glyph&) const = default;
};

// What each code page 437 byte is sent as on this terminal.
class GlyphTable {
 public:
  explicit GlyphTable(const TerminalCaps& caps) {
    for (int b = 0; b < 256; ++b) glyphs_[b] = Choose(caps, static_cast<uint8_t>(b));
  }
  GlyphTable(const GlyphTable&) = delete;
  GlyphTable& operator=(const GlyphTable&) = delete;

  const Glyph& operator[](uint8_t byte) const { return glyphs_[byte]; }

 private:
  Glyph Choose(const TerminalCaps& caps, uint8_t byte) {
    if (caps.utf8) return {Cp437Glyph(byte), false};
    char& stored = plain_[byte];
    const std::optional<char> acs = AcsChar(caps, byte);
    stored = acs ? *acs : Cp437Ascii(byte);
    return {std::string_view(&stored, 1), acs.has_value()};
  }

  // The terminal's character for the byte's alternate-set glyph, when it has one.
  static std::optional<char> AcsChar(const TerminalCaps& caps, uint8_t byte) {
    const std::optional<char> name = Cp437AcsName(byte);
    if (!name || caps.enter_acs.empty()) return std::nullopt;
    const std::string& pairs = caps.acs_pairs;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (pairs[i] == *name) return pairs[i + 1];
    }
    return std::nullopt;
  }

  std::array<char, 256> plain_{};
  std::array<Glyph, 256> glyphs_{};
};

// One call of RenderFrame: what the terminal shows, as far as it is known, and the state of the
// terminal (cursor, pen, character set) as the bytes written so far leave it.
class FrameWriter {
 public:
  FrameWriter(const Frame& next, const TerminalCaps& caps)
      : next_(next), caps_(caps), glyphs_(caps), shown_(next.rows), known_(next.rows) {
    for (int a = 0; a < 256; ++a) pens_[a] = PenFor(static_cast<uint8_t>(a), next.bright_backgrounds, caps.colours);
  }

  std::string Render(const Frame* last, std::span<const ScrollOp> scrolls);

 private:
  bool Whole(const Frame* last) const {
    return last == nullptr || last->rows != next_.rows || last->bright_backgrounds != next_.bright_backgrounds;
  }
  void ClearScreen();
  void Scroll(const ScrollOp& op);
  void DrawChanges();
  bool EraseRest(int x, int y);
  void WriteCell(int x, int y);
  void MoveTo(int x, int y);
  void MoveRight(int x);
  void SetPen(const Pen& pen);
  void SetAcs(bool on);
  std::string Finish(const Frame* last, bool whole);

  size_t Index(int x, int y) const { return static_cast<size_t>((y - 1) * kScreenColumns + (x - 1)); }
  bool Known(size_t i) const { return known_.cells[i].ch != 0; }
  // Same look on this terminal, though perhaps not the same bytes (the three blanks, say).
  bool SameLook(const Cell& a, const Cell& b) const {
    return a == b || (glyphs_[a.ch] == glyphs_[b.ch] && pens_[a.attr] == pens_[b.attr]);
  }
  bool Current(size_t i) const { return Known(i) && SameLook(shown_.cells[i], next_.cells[i]); }
  // Erases and scrolls are always done in the terminal's default colours: a terminal wider than
  // the frame keeps them beyond column 80, and terminals with and without background-colour
  // erase fill alike. A blank so filled is known only when `wanted`, the attribute the frame has
  // there, looks exactly like the default (normal on a monochrome display); else the diff writes it.
  std::optional<uint8_t> ErasedAttr(uint8_t wanted) const;

  const Frame& next_;
  const TerminalCaps& caps_;
  GlyphTable glyphs_;
  std::array<Pen, 256> pens_;
  Frame shown_;
  Frame known_;  // a cell's ch is 1 where shown_ is what the terminal shows, 0 where not known
  std::string out_;
  std::optional<Pen> pen_;
  int x_ = 0;  // cursor column and row; 0 while not known
  int y_ = 0;
  bool in_acs_ = false;
};

std::optional<uint8_t> FrameWriter::ErasedAttr(uint8_t wanted) const {
  if (pens_[wanted] == Pen{}) return wanted;
  return std::nullopt;
}

std::string FrameWriter::Render(const Frame* last, std::span<const ScrollOp> scrolls) {
  const bool whole = Whole(last);
  if (whole) {
    ClearScreen();
  } else {
    shown_ = *last;
    std::fill(known_.cells.begin(), known_.cells.end(), Cell{1, 0});
    if (last->cursor_visible) {
      x_ = std::clamp(last->cursor_x, 1, kScreenColumns);
      y_ = std::clamp(last->cursor_y, 1, std::max(last->rows, 1));
    }
    for (const ScrollOp& op : scrolls) Scroll(op);
  }
  DrawChanges();
  return Finish(last, whole);
}

// The most common blank of the frame, for the clear to fill with where it can.
uint8_t CommonBlankAttr(const Frame& frame) {
  std::array<int, 256> count{};
  for (const Cell& c : frame.cells) {
    if (c.ch == ' ') ++count[c.attr];
  }
  return static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
}

// The terminal's picture is not known: a clean start, with autowrap off so that nothing written
// in the last column can scroll the screen.
void FrameWriter::ClearScreen() {
  out_ += "\x1b[?7l";
  if (!caps_.utf8) out_ += caps_.enable_acs;
  out_ += caps_.exit_acs;
  if (caps_.cursor_shape) out_ += "\x1b[4 q";  // DECSCUSR: the PC's underline cursor
  SetPen(Pen{});
  out_ += "\x1b[2J";
  const std::optional<uint8_t> erased = ErasedAttr(CommonBlankAttr(next_));
  const Cell fill = erased ? Cell{' ', *erased} : Cell{};
  std::fill(shown_.cells.begin(), shown_.cells.end(), fill);
  std::fill(known_.cells.begin(), known_.cells.end(), Cell{static_cast<uint8_t>(erased ? 1 : 0), 0});
}

// A row move as DECSTBM around the region, then IL or DL on its top row, then the region reset.
void FrameWriter::Scroll(const ScrollOp& op) {
  const int top = std::max(op.top, 1);
  const int bottom = std::min(op.bottom, next_.rows);
  // DECSTBM needs two rows or more; a one-row move is left to the diff, which rewrites the row.
  if (op.lines == 0 || bottom - top < 1) return;
  const int lines = std::min(std::abs(op.lines), bottom - top + 1);
  const int freed_row = op.lines > 0 ? bottom - lines + 1 : top;
  const std::optional<uint8_t> erased = ErasedAttr(next_.at(1, freed_row).attr);

  SetPen(Pen{});
  out_ += kCsi + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
  x_ = y_ = 1;  // DECSTBM homes the cursor
  MoveTo(1, top);
  out_ += kCsi;
  if (lines > 1) out_ += std::to_string(lines);
  out_ += op.lines > 0 ? 'M' : 'L';
  out_ += "\x1b[r";
  x_ = y_ = 1;

  ApplyScroll(shown_, op, erased ? Cell{' ', *erased} : Cell{});
  ApplyScroll(known_, op, Cell{static_cast<uint8_t>(erased ? 1 : 0), 0});
}

void FrameWriter::DrawChanges() {
  for (int y = 1; y <= next_.rows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      if (Current(Index(x, y))) continue;
      if (EraseRest(x, y)) break;
      WriteCell(x, y);
    }
  }
}

// When the rest of the row is to be blanks that an erase leaves, and enough of them differ, one
// EL does instead of writing them.
bool FrameWriter::EraseRest(int x, int y) {
  const Cell first = next_.at(x, y);
  if (!SameLook(first, Cell{' ', first.attr}) || !ErasedAttr(first.attr)) return false;
  int changed = 0;
  for (int i = x; i <= kScreenColumns; ++i) {
    if (!SameLook(next_.at(i, y), first)) return false;
    if (!Current(Index(i, y))) ++changed;
  }
  constexpr int kWorthErasing = 4;
  if (changed < kWorthErasing) return false;
  MoveTo(x, y);
  SetPen(Pen{});
  out_ += "\x1b[K";
  for (int i = x; i <= kScreenColumns; ++i) {
    shown_.at(i, y) = Cell{' ', first.attr};
    known_.at(i, y).ch = 1;
  }
  return true;
}

void FrameWriter::WriteCell(int x, int y) {
  const size_t i = Index(x, y);
  const Cell cell = next_.cells[i];
  const Glyph& glyph = glyphs_[cell.ch];
  MoveTo(x, y);
  SetPen(pens_[cell.attr]);
  SetAcs(glyph.acs);
  out_ += glyph.text;
  shown_.cells[i] = cell;
  known_.cells[i].ch = 1;
  // After the last column the cursor waits to wrap (or sits beyond the frame on a wider
  // terminal): either way the next write positions it first.
  x_ = x < kScreenColumns ? x + 1 : 0;
}

void FrameWriter::MoveTo(int x, int y) {
  if (x_ == x && y_ == y) return;
  if (y_ == y && x_ > 0 && x_ < x) return MoveRight(x);
  out_ += kCsi;
  if (y != 1 || x != 1) out_ += std::to_string(y);
  if (x != 1) out_ += ';' + std::to_string(x);
  out_ += 'H';
  x_ = x;
  y_ = y;
}

// Forward on the same row: CUF, or the cells in between written again when that is shorter and
// needs no change of pen or character set.
void FrameWriter::MoveRight(int x) {
  const int gap = x - x_;
  std::string cuf = std::string(kCsi) + (gap > 1 ? std::to_string(gap) : "") + 'C';
  std::string again;
  for (int i = x_; i < x && again.size() <= cuf.size(); ++i) {
    const Cell cell = next_.at(i, y_);
    const Glyph& glyph = glyphs_[cell.ch];
    if (!pen_ || pens_[cell.attr] != *pen_ || glyph.acs != in_acs_) {
      again.clear();
      break;
    }
    again += glyph.text;
  }
  out_ += !again.empty() && again.size() <= cuf.size() ? again : cuf;
  x_ = x;
}

void FrameWriter::SetPen(const Pen& pen) {
  if (pen_ && *pen_ == pen) return;
  AppendSgr(out_, pen_, pen);
  pen_ = pen;
}

void FrameWriter::SetAcs(bool on) {
  if (on == in_acs_) return;
  out_ += on ? caps_.enter_acs : caps_.exit_acs;
  in_acs_ = on;
}

// Closes the frame: back to the normal character set, then the cursor, and the whole wrapped in
// synchronized output. The cursor is hidden while cells change, so it never flickers across.
std::string FrameWriter::Finish(const Frame* last, bool whole) {
  SetAcs(false);
  const bool drew = !out_.empty();
  const bool was_visible = !whole && last->cursor_visible;
  const bool hidden_first = drew && (whole || was_visible);
  const bool visible_now = was_visible && !hidden_first;
  std::string body;
  body.swap(out_);
  if (next_.cursor_visible && next_.rows > 0) {
    MoveTo(std::clamp(next_.cursor_x, 1, kScreenColumns), std::clamp(next_.cursor_y, 1, next_.rows));
    if (!visible_now) out_ += "\x1b[?25h";
  } else if (visible_now) {
    out_ += "\x1b[?25l";
  }
  if (!drew) return out_;
  std::string frame;
  if (caps_.synchronized_output) frame += "\x1b[?2026h";
  if (hidden_first) frame += "\x1b[?25l";
  frame += body;
  frame += out_;
  if (caps_.synchronized_output) frame += "\x1b[?2026l";
  return frame;
}

}  // namespace

std::string RenderFrame(const Frame* last, const Frame& next, std::span<const ScrollOp> scrolls,
                        const TerminalCaps& caps) {
  FrameWriter writer(next, caps);
  return writer.Render(last, scrolls);
}

}  // namespace quire
