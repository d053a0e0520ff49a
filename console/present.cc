#include "console/present.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/glyph_table.h"

namespace quire {
namespace {

constexpr char kCsi[] = "\x1b[";

// "CSI n F", with n left out where it is 1, the default.
std::string Csi(int n, char final) {
  std::string s = kCsi;
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

// A cell's look as a number: equal numbers look alike on this terminal. A blank shows only its
// blank look (its background), so blanks of attributes that differ in the foreground alone are
// equal.
using Look = uint64_t;

// One call of RenderFrame: what the terminal shows, as far as it is known, and the state the
// bytes written so far leave it in.
class FrameWriter {
 public:
  FrameWriter(const Frame& next, const TerminalCaps& caps, WriterState& state);

  std::string Render(const Frame* last, std::span<const ScrollOp> scrolls);

 private:
  // --- Looks ------------------------------------------------------------------------------
  static uint64_t Code(const Rendition& r);
  Look LookOf(Cell c) const;
  Look BlankLookOf(const Rendition& r) const { return (uint64_t{1} << 40) | Code(BlankLook(r)); }
  bool IsBlank(uint8_t ch) const { return glyphs_.IsBlank(ch); }
  size_t Index(int x, int y) const { return static_cast<size_t>((y - 1) * kScreenColumns + (x - 1)); }
  bool Current(int x, int y) const {
    const size_t i = Index(x, y);
    return known_[i] != 0 && LookOf(shown_.cells[i]) == LookOf(next_.cells[i]);
  }
  // Cells of row y of `next` that a row showing `source` row of shown_ would get wrong.
  int Mismatches(int y, int source) const;
  // Cells of row y of `next` that a row of erased blanks of `erased` would get wrong.
  int MismatchesErased(int y, Look erased) const;
  // Whether a cell of `next` can be written with the current pen: its own, or for a blank any
  // pen of the same blank look.
  bool WritableInPen(Cell c) const;

  // --- Erasing ----------------------------------------------------------------------------
  // The pen to erase in so that the blanks look like `want`, or nothing. `full_width`: the erase
  // reaches the terminal's right edge.
  std::optional<Rendition> ErasePenFor(Look want, bool full_width, int preferred_attr = -1) const;
  // What the cells erased in the current pen hold: a cell of that look, known only where some
  // attribute shows it.
  void MarkErased(size_t first, size_t count);
  Look ErasedLookNow() const;

  // --- The start ----------------------------------------------------------------------------
  Look CommonBlankLook() const;
  void ClearScreen();
  void TakeLast(const Frame& last);

  // --- Rows that moved ------------------------------------------------------------------------
  bool CanScroll() const;
  void ApplyScrolls(std::span<const ScrollOp> scrolls);
  void FindMovedRows();
  // Bytes saved by scrolling rows top..bottom up by `lines` (down when negative), less its cost.
  int ScrollBenefit(int top, int bottom, int lines) const;
  Look FreedLook(int top, int bottom, int lines) const;
  int FreedAttr(int top, int bottom, int lines) const;
  void Scroll(int top, int bottom, int lines);
  void EmitScroll(int top, int bottom, int lines);
  void SetRegion(int top, int bottom);
  bool LineFeedSafe(int from_y) const;

  // --- Rows whose text moved sideways ---------------------------------------------------------
  void ShiftRow(int y);
  int ShiftMismatches(int y, int at, int n) const;

  // --- Cells ----------------------------------------------------------------------------------
  void DrawRowsInPenFirst(std::span<const ScrollOp> scrolls);
  void DrawChanges();
  int ChooseRow(const std::vector<int>& rows) const;
  int FirstChange(int x, int y) const;
  void DrawRow(int y);
  bool EraseToEnd(int x, int y);
  bool EraseRun(int x, int y, int& resume);
  void WriteCell(int x, int y);

  // --- The terminal's state -------------------------------------------------------------------
  void MoveTo(int x, int y);
  std::string MoveBytes(int x, int y) const;
  std::string Horizontal(int from, int x, int y) const;
  std::string RewriteBytes(int from, int x, int y) const;
  void SetPen(const Rendition& pen);
  void SetErasePen(const Rendition& pen);
  int SgrCost(const Rendition& to) const;
  void SetAcs(bool on);
  std::string Finish(const Frame* last, bool whole);

  const Frame& next_;
  const TerminalCaps& caps_;
  WriterState& state_;
  GlyphTable glyphs_;
  std::array<Rendition, 256> pens_;
  std::array<Look, 256> blank_looks_;
  std::array<uint64_t, 256> pen_codes_;
  Frame shown_;
  std::vector<uint8_t> known_;  // 1 where shown_ is what the terminal shows
  std::string out_;
  bool in_acs_ = false;
};

FrameWriter::FrameWriter(const Frame& next, const TerminalCaps& caps, WriterState& state)
    : next_(next), caps_(caps), state_(state), glyphs_(caps), shown_(next.rows),
      known_(next.cells.size(), 0) {
  for (int a = 0; a < 256; ++a) {
    pens_[a] = RenditionFor(static_cast<uint8_t>(a), next.bright_backgrounds, caps.colours);
    pen_codes_[a] = Code(pens_[a]);
    blank_looks_[a] = BlankLookOf(pens_[a]);
  }
}

uint64_t FrameWriter::Code(const Rendition& r) {
  return static_cast<uint64_t>(r.fg + 1) | static_cast<uint64_t>(r.bg + 1) << 8 |
         static_cast<uint64_t>(r.bold) << 16 | static_cast<uint64_t>(r.underline) << 17 |
         static_cast<uint64_t>(r.blink) << 18 | static_cast<uint64_t>(r.reverse) << 19 |
         static_cast<uint64_t>(r.conceal) << 20;
}

Look FrameWriter::LookOf(Cell c) const {
  if (IsBlank(c.ch)) return blank_looks_[c.attr];
  return static_cast<uint64_t>(glyphs_.Id(c.ch)) << 24 | pen_codes_[c.attr];
}

int FrameWriter::Mismatches(int y, int source) const {
  int count = 0;
  for (int x = 1; x <= kScreenColumns; ++x) {
    const size_t from = Index(x, source);
    if (known_[from] == 0 || LookOf(shown_.cells[from]) != LookOf(next_.at(x, y))) ++count;
  }
  return count;
}

int FrameWriter::MismatchesErased(int y, Look erased) const {
  int count = 0;
  for (int x = 1; x <= kScreenColumns; ++x) count += LookOf(next_.at(x, y)) != erased;
  return count;
}

bool FrameWriter::WritableInPen(Cell c) const {
  if (!state_.pen) return false;
  if (glyphs_[c.ch].acs != in_acs_) return false;
  const Rendition pen = Canonical(*state_.pen);
  if (IsBlank(c.ch)) return BlankLookOf(pen) == blank_looks_[c.attr];
  return pen == pens_[c.attr];
}

// --- Erasing ------------------------------------------------------------------------------------

std::optional<Rendition> FrameWriter::ErasePenFor(Look want, bool full_width, int preferred_attr) const {
  const bool bce = caps_.back_colour_erase;
  // A coloured erase to the right edge would colour a wider terminal beyond the frame.
  const bool colour_allowed = !full_width || state_.columns == kScreenColumns;
  const auto fits = [&](const Rendition& r) {
    if (!ErasesCleanly(r, bce)) return false;
    const Rendition erased = ErasedLook(r, bce);
    if (erased != Rendition{} && !colour_allowed) return false;
    return BlankLookOf(erased) == want;
  };
  if (state_.pen && fits(*state_.pen)) return state_.pen;
  // The pen of the cells to be written next, so that no second change of pen follows.
  if (preferred_attr >= 0 && fits(pens_[preferred_attr])) return pens_[preferred_attr];
  for (int a = 0; a < 256; ++a) {
    if (blank_looks_[a] == want && fits(pens_[a])) return pens_[a];
  }
  if (fits(Rendition{})) return Rendition{};
  return std::nullopt;
}

Look FrameWriter::ErasedLookNow() const {
  const Rendition pen = state_.pen.value_or(Rendition{});
  return BlankLookOf(ErasedLook(pen, caps_.back_colour_erase));
}

void FrameWriter::MarkErased(size_t first, size_t count) {
  const bool clean = state_.pen && ErasesCleanly(*state_.pen, caps_.back_colour_erase);
  const Look erased = ErasedLookNow();
  int attr = -1;
  for (int a = 0; clean && a < 256 && attr < 0; ++a) {
    if (blank_looks_[a] == erased) attr = a;
  }
  for (size_t i = first; i < first + count && i < known_.size(); ++i) {
    shown_.cells[i] = Cell{' ', static_cast<uint8_t>(std::max(attr, 0))};
    known_[i] = attr >= 0 ? 1 : 0;
  }
}

// --- The start ----------------------------------------------------------------------------------

std::string FrameWriter::Render(const Frame* last, std::span<const ScrollOp> scrolls) {
  const bool whole = last == nullptr || last->rows != next_.rows ||
                     last->bright_backgrounds != next_.bright_backgrounds;
  if (whole) {
    ClearScreen();
  } else {
    TakeLast(*last);
    DrawRowsInPenFirst(scrolls);
    ApplyScrolls(scrolls);
    FindMovedRows();
  }
  DrawChanges();
  return Finish(last, whole);
}

void FrameWriter::TakeLast(const Frame& last) {
  shown_ = last;
  std::fill(known_.begin(), known_.end(), 1);
  if (state_.cursor_y == 0 && last.cursor_visible) {
    state_.cursor_x = std::clamp(last.cursor_x, 1, kScreenColumns);
    state_.cursor_y = std::clamp(last.cursor_y, 1, std::max(last.rows, 1));
  }
}

// The most common blank look of the frame, for the clear to fill with where it can.
Look FrameWriter::CommonBlankLook() const {
  std::vector<std::pair<Look, int>> counts;
  for (const Cell& c : next_.cells) {
    if (!IsBlank(c.ch)) continue;
    const Look look = LookOf(c);
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == look; });
    if (it != counts.end()) {
      ++it->second;
    } else if (counts.size() < 32) {
      counts.emplace_back(look, 1);
    }
  }
  const auto best = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return best == counts.end() ? BlankLookOf(Rendition{}) : best->first;
}

// The terminal's picture is not known: a clean start, with autowrap off so that nothing written
// in the last column can scroll the screen, and no scroll region.
void FrameWriter::ClearScreen() {
  state_.pen.reset();
  state_.cursor_x = state_.cursor_y = 0;
  out_ += "\x1b[?7l";
  if (!caps_.utf8) out_ += caps_.enable_acs;
  out_ += caps_.exit_acs;
  if (caps_.cursor_shape) out_ += "\x1b[4 q";  // DECSCUSR: the PC's underline cursor
  if (caps_.scroll_region) {
    out_ += "\x1b[r";  // which homes the cursor
    state_.region_top = 1;
    state_.region_bottom = -1;
  } else {
    out_ += "\x1b[H";
  }
  state_.cursor_x = state_.cursor_y = 1;
  const Look common = CommonBlankLook();
  SetErasePen(ErasePenFor(common, true).value_or(Rendition{}));
  out_ += "\x1b[2J";
  MarkErased(0, known_.size());
}

// --- Rows that moved ----------------------------------------------------------------------------

bool FrameWriter::CanScroll() const {
  return caps_.scroll_region ? (caps_.scroll_up_down || caps_.insert_delete_lines || caps_.index_lines)
                             : caps_.insert_delete_lines;
}

// The rows of a grid of per-cell values moved as ApplyScroll moves a frame's.
template <typename T>
void MoveRows(std::vector<T>& cells, const ScrollOp& op, T blank) {
  const int height = op.bottom - op.top + 1;
  const int n = std::min(std::abs(op.lines), height);
  auto row = [&](int y) { return cells.begin() + (y - 1) * kScreenColumns; };
  if (op.lines > 0) {
    std::copy(row(op.top + n), row(op.bottom + 1), row(op.top));
    std::fill(row(op.bottom - n + 1), row(op.bottom + 1), blank);
  } else {
    std::copy_backward(row(op.top), row(op.bottom - n + 1), row(op.bottom + 1));
    std::fill(row(op.top), row(op.top + n), blank);
  }
}

// Consecutive moves of one block in one direction are one move.
std::vector<ScrollOp> Merged(std::span<const ScrollOp> scrolls, int rows) {
  std::vector<ScrollOp> merged;
  for (ScrollOp op : scrolls) {
    op.top = std::max(op.top, 1);
    op.bottom = std::min(op.bottom, rows);
    if (op.lines == 0 || op.top > op.bottom) continue;
    if (!merged.empty()) {
      ScrollOp& last = merged.back();
      if (last.top == op.top && last.bottom == op.bottom && (last.lines > 0) == (op.lines > 0)) {
        last.lines += op.lines;
        continue;
      }
    }
    merged.push_back(op);
  }
  return merged;
}

void FrameWriter::ApplyScrolls(std::span<const ScrollOp> scrolls) {
  for (const ScrollOp& op : Merged(scrolls, next_.rows)) {
    const int height = op.bottom - op.top + 1;
    // A recorded move is exact, and worth sending unless it moves the whole block out (then
    // nothing moved stays) or the rows it keeps are to be written again anyway.
    if (height >= 2 && std::abs(op.lines) < height && CanScroll() && ScrollBenefit(op.top, op.bottom, op.lines) > 0) {
      Scroll(op.top, op.bottom, op.lines);
    }
  }
}

// Rows of `next` that the terminal shows elsewhere: a page moved by PgDn or PgUp, or lines moved
// since the last frame in ways the console did not record. The best block move by its saving is
// made, if it saves anything.
void FrameWriter::FindMovedRows() {
  const int rows = next_.rows;
  if (rows < 3 || !CanScroll()) return;
  std::vector<uint64_t> was(static_cast<size_t>(rows + 1)), now(static_cast<size_t>(rows + 1));
  // How much of a row is more than its trailing blanks: moving rows of little else is not worth a
  // scroll, and such rows match far too easily.
  std::vector<int> weight(static_cast<size_t>(rows + 1));
  for (int y = 1; y <= rows; ++y) {
    uint64_t hw = 1469598103934665603ull, hn = hw;
    bool all_known = true;
    for (int x = 1; x <= kScreenColumns; ++x) {
      const size_t i = Index(x, y);
      all_known = all_known && known_[i] != 0;
      hw = (hw ^ LookOf(shown_.cells[i])) * 1099511628211ull;
      hn = (hn ^ LookOf(next_.cells[i])) * 1099511628211ull;
    }
    was[static_cast<size_t>(y)] = all_known ? hw : 0;
    now[static_cast<size_t>(y)] = hn;
    weight[static_cast<size_t>(y)] = MismatchesErased(y, LookOf(next_.at(kScreenColumns, y)));
  }
  int best_benefit = 0, best_top = 0, best_bottom = 0, best_lines = 0;
  for (int k = -(rows - 2); k <= rows - 2; ++k) {
    if (k == 0) continue;
    // Runs of rows y whose look the terminal shows at row y + k.
    for (int y = std::max(1, 1 - k); y <= std::min(rows, rows - k); ++y) {
      const auto matches = [&](int r) {
        return r >= std::max(1, 1 - k) && r <= std::min(rows, rows - k) &&
               now[static_cast<size_t>(r)] == was[static_cast<size_t>(r + k)];
      };
      if (!matches(y) || matches(y - 1)) continue;
      int end = y;
      int run_weight = weight[static_cast<size_t>(y)];
      while (matches(end + 1)) run_weight += weight[static_cast<size_t>(++end)];
      constexpr int kWorthMoving = 16;
      if (run_weight < kWorthMoving) continue;
      const int top = k > 0 ? y : y + k;
      const int bottom = k > 0 ? end + k : end;
      const int benefit = ScrollBenefit(top, bottom, k);
      if (benefit > best_benefit) {
        best_benefit = benefit;
        best_top = top;
        best_bottom = bottom;
        best_lines = k;
      }
    }
  }
  if (best_lines != 0) Scroll(best_top, best_bottom, best_lines);
}

// What the first row a scroll frees should hold at its end, where a row's blanks usually are.
Look FrameWriter::FreedLook(int top, int bottom, int lines) const {
  return LookOf(next_.at(kScreenColumns, lines > 0 ? bottom : top));
}

int FrameWriter::FreedAttr(int top, int bottom, int lines) const {
  return next_.at(kScreenColumns, lines > 0 ? bottom : top).attr;
}

int FrameWriter::ScrollBenefit(int top, int bottom, int lines) const {
  const int n = std::abs(lines);
  const int height = bottom - top + 1;
  if (height < 2 || n >= height) return 0;
  const std::optional<Rendition> pen = ErasePenFor(FreedLook(top, bottom, lines), true, FreedAttr(top, bottom, lines));
  const Look erased = BlankLookOf(ErasedLook(pen.value_or(Rendition{}), caps_.back_colour_erase));
  int before = 0, after = 0;
  for (int y = top; y <= bottom; ++y) {
    before += Mismatches(y, y);
    const int source = y + lines;
    after += source >= top && source <= bottom ? Mismatches(y, source) : (pen ? MismatchesErased(y, erased) : 80);
  }
  constexpr int kScrollCost = 12;  // region, scroll, pen and cursor moves
  return before - after - kScrollCost;
}

void FrameWriter::Scroll(int top, int bottom, int lines) {
  const std::optional<Rendition> pen = ErasePenFor(FreedLook(top, bottom, lines), true, FreedAttr(top, bottom, lines));
  SetErasePen(pen.value_or(Rendition{}));
  EmitScroll(top, bottom, lines);
  const ScrollOp op{top, bottom, lines};
  ApplyScroll(shown_, op, Cell{});
  MoveRows(known_, op, uint8_t{0});
  const int n = std::min(std::abs(lines), bottom - top + 1);
  const int first_freed = lines > 0 ? bottom - n + 1 : top;
  // Rows brought in from beyond a terminal taller than the frame are not known.
  if (state_.rows == next_.rows || caps_.scroll_region) {
    MarkErased(Index(1, first_freed), static_cast<size_t>(n * kScreenColumns));
  }
}

// A row move in the best way the terminal has: SU or SD inside the region, IL or DL at its top,
// LF or RI at its edge; without a region, DL and IL in pairs, so that the rows below come back.
void FrameWriter::EmitScroll(int top, int bottom, int lines) {
  const int n = std::abs(lines);
  const bool up = lines > 0;
  if (caps_.scroll_region) {
    SetRegion(top, bottom);
    // One line at the edge where the cursor stands (or next to it): IND or RI, the shortest, and
    // it leaves the cursor on the row that came free, where the new line goes.
    const int edge = up ? bottom : top;
    const int beside = up ? bottom + 1 : top - 1;
    if (n == 1 && caps_.index_lines && state_.cursor_y > 0 && (state_.cursor_y == edge || state_.cursor_y == beside) &&
        beside >= 1 && beside <= next_.rows) {
      if (state_.cursor_y == beside) out_ += up ? "\x1b[A" : "\x1b[B";
      state_.cursor_y = edge;
      out_ += up ? "\x1b" "D" : "\x1b" "M";
      return;
    }
    if (caps_.scroll_up_down) {
      out_ += Csi(n, up ? 'S' : 'T');
    } else if (caps_.insert_delete_lines) {
      MoveTo(1, top);
      out_ += Csi(n, up ? 'M' : 'L');
    } else {
      MoveTo(1, up ? bottom : top);
      for (int i = 0; i < n; ++i) out_ += up ? "\x1b" "D" : "\x1b" "M";
    }
    return;
  }
  if (up) {
    MoveTo(1, top);
    out_ += Csi(n, 'M');
    if (bottom < next_.rows) {
      MoveTo(1, bottom - n + 1);
      out_ += Csi(n, 'L');
    }
  } else {
    if (bottom < next_.rows) {
      MoveTo(1, bottom - n + 1);
      out_ += Csi(n, 'M');
    }
    MoveTo(1, top);
    out_ += Csi(n, 'L');
  }
}

// DECSTBM, which homes the cursor; the region stays set for the frames that follow.
void FrameWriter::SetRegion(int top, int bottom) {
  const bool full = top == 1 && bottom == next_.rows && state_.rows == next_.rows;
  const int wanted_bottom = full ? -1 : bottom;
  if (state_.region_top == top && state_.region_bottom == wanted_bottom) return;
  if (full) {
    out_ += "\x1b[r";
  } else {
    out_ += kCsi + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
  }
  state_.region_top = top;
  state_.region_bottom = wanted_bottom;
  state_.cursor_x = state_.cursor_y = 1;
}

bool FrameWriter::LineFeedSafe(int from_y) const {
  if (state_.region_top == 0 || from_y >= next_.rows) return false;
  return from_y != state_.region_bottom;
}

// --- Rows whose text moved sideways -------------------------------------------------------------

// Mismatches in row y after deleting (n > 0) or inserting (n < 0) |n| characters at column `at`.
int FrameWriter::ShiftMismatches(int y, int at, int n) const {
  const Look erased = ErasedLookNow();
  int count = 0;
  for (int x = 1; x <= kScreenColumns; ++x) {
    const Look want = LookOf(next_.at(x, y));
    int source = x;
    if (x >= at) source = x + n;
    if (n < 0 && x >= at && x < at - n) {
      count += want != erased;
      continue;
    }
    if (source > kScreenColumns) {
      ++count;
      continue;
    }
    const size_t i = Index(source, y);
    count += known_[i] == 0 || LookOf(shown_.cells[i]) != want;
  }
  return count;
}

// A row whose text moved by a few columns, as a pan moves it: one delete or insert of characters
// moves what stays, and only what came into view is written.
void FrameWriter::ShiftRow(int y) {
  if (!caps_.insert_delete_chars) return;
  const int at = FirstChange(1, y);
  if (at > kScreenColumns - 8) return;
  const int before = Mismatches(y, y);
  if (before < 8) return;
  int best_n = 0, best = before;
  for (int n = 1; n <= 8; ++n) {
    for (const int shift : {n, -n}) {
      const int after = ShiftMismatches(y, at, shift);
      if (after < best) {
        best = after;
        best_n = shift;
      }
    }
  }
  constexpr int kShiftCost = 10;
  if (best_n == 0 || before - best <= kShiftCost) return;
  const int n = std::abs(best_n);
  const size_t row = Index(1, y);
  if (best_n > 0) {
    // What comes in at the terminal's right edge is erased in the pen: on a terminal as wide as
    // the frame in the look the row ends in where that can be, on a wider one in the default
    // colours, which it keeps beyond the frame.
    const Cell edge = next_.at(kScreenColumns, y);
    const std::optional<Rendition> pen = ErasePenFor(LookOf(edge), true, edge.attr);
    SetErasePen(pen && state_.columns == kScreenColumns ? *pen : Rendition{});
    MoveTo(at, y);
    out_ += Csi(n, 'P');
    std::copy(shown_.cells.begin() + static_cast<long>(row + at - 1 + n),
              shown_.cells.begin() + static_cast<long>(row + kScreenColumns), shown_.cells.begin() + static_cast<long>(row + at - 1));
    std::copy(known_.begin() + static_cast<long>(row + at - 1 + n), known_.begin() + static_cast<long>(row + kScreenColumns),
              known_.begin() + static_cast<long>(row + at - 1));
    // What comes in at the right edge is the terminal's, from beyond the frame or erased.
    if (state_.columns == kScreenColumns) {
      MarkErased(row + kScreenColumns - static_cast<size_t>(n), static_cast<size_t>(n));
    } else {
      std::fill(known_.begin() + static_cast<long>(row + kScreenColumns - n), known_.begin() + static_cast<long>(row + kScreenColumns), 0);
    }
    return;
  }
  // Inserted characters push the last columns out: on a wider terminal they would show beyond
  // the frame, so those are blanked first.
  if (state_.columns != kScreenColumns && !caps_.erase_characters) return;
  if (state_.columns != kScreenColumns) {
    SetErasePen(Rendition{});
    MoveTo(kScreenColumns - n + 1, y);
    out_ += Csi(n, 'X');
  }
  if (!state_.pen || !ErasesCleanly(*state_.pen, caps_.back_colour_erase)) SetErasePen(Rendition{});
  MoveTo(at, y);
  out_ += Csi(n, '@');
  std::copy_backward(shown_.cells.begin() + static_cast<long>(row + at - 1),
                     shown_.cells.begin() + static_cast<long>(row + kScreenColumns - n),
                     shown_.cells.begin() + static_cast<long>(row + kScreenColumns));
  std::copy_backward(known_.begin() + static_cast<long>(row + at - 1), known_.begin() + static_cast<long>(row + kScreenColumns - n),
                     known_.begin() + static_cast<long>(row + kScreenColumns));
  MarkErased(row + static_cast<size_t>(at - 1), static_cast<size_t>(n));
}

// --- Cells --------------------------------------------------------------------------------------

int FrameWriter::FirstChange(int x, int y) const {
  while (x <= kScreenColumns && Current(x, y)) ++x;
  return x;
}

// Rows are drawn starting with one that the current pen can go on with, so that a frame that
// changes the bars and a text row switches the pen once, not twice; then from the top.
int FrameWriter::ChooseRow(const std::vector<int>& rows) const {
  for (size_t i = 0; i < rows.size(); ++i) {
    const int y = rows[i];
    if (WritableInPen(next_.at(FirstChange(1, y), y))) return static_cast<int>(i);
  }
  return 0;
}

// Rows the scrolls leave alone whose first change the current pen can write: drawn before the
// scrolls change the pen.
void FrameWriter::DrawRowsInPenFirst(std::span<const ScrollOp> scrolls) {
  for (int y = 1; y <= next_.rows; ++y) {
    const bool moved = std::any_of(scrolls.begin(), scrolls.end(),
                                   [y](const ScrollOp& op) { return y >= op.top && y <= op.bottom; });
    const int x = FirstChange(1, y);
    if (!moved && x <= kScreenColumns && WritableInPen(next_.at(x, y))) DrawRow(y);
  }
}

void FrameWriter::DrawChanges() {
  std::vector<int> rows;
  for (int y = 1; y <= next_.rows; ++y) {
    if (FirstChange(1, y) <= kScreenColumns) rows.push_back(y);
  }
  bool first = true;
  while (!rows.empty()) {
    const int i = first ? ChooseRow(rows) : 0;
    first = false;
    DrawRow(rows[static_cast<size_t>(i)]);
    rows.erase(rows.begin() + i);
  }
}

void FrameWriter::DrawRow(int y) {
  ShiftRow(y);
  for (int x = FirstChange(1, y); x <= kScreenColumns; x = FirstChange(x, y)) {
    if (EraseToEnd(x, y)) return;
    int resume = x;
    if (EraseRun(x, y, resume)) {
      x = resume;
      continue;
    }
    WriteCell(x, y);
    ++x;
  }
}

// When the rest of the row is blanks of one look, one EL (or ECH) does instead of writing them,
// if that is shorter.
bool FrameWriter::EraseToEnd(int x, int y) {
  const Cell first = next_.at(x, y);
  if (!IsBlank(first.ch)) return false;
  const Look look = blank_looks_[first.attr];
  int last_change = 0;
  for (int i = x; i <= kScreenColumns; ++i) {
    if (LookOf(next_.at(i, y)) != look) return false;
    if (!Current(i, y)) last_change = i;
  }
  // EL where it stops at the frame's edge or erases in the default colours; else ECH, which
  // stops at column 80 on any terminal.
  std::optional<Rendition> pen = ErasePenFor(look, true, first.attr);
  bool use_ech = false;
  if (!pen && caps_.erase_characters) {
    pen = ErasePenFor(look, false, first.attr);
    use_ech = pen.has_value();
  }
  if (!pen) return false;
  const int erase_cost = SgrCost(*pen) + (use_ech ? 5 : 3);
  const int write_cost = (last_change - x + 1) + (WritableInPen(first) ? 0 : SgrCost(pens_[first.attr]));
  if (erase_cost >= write_cost) return false;
  MoveTo(x, y);
  SetErasePen(*pen);
  out_ += use_ech ? Csi(kScreenColumns + 1 - x, 'X') : std::string("\x1b[K");
  MarkErased(Index(x, y), static_cast<size_t>(kScreenColumns + 1 - x));
  return true;
}

// A long run of blanks inside a row: ECH, then the cursor moved past the run.
bool FrameWriter::EraseRun(int x, int y, int& resume) {
  if (!caps_.erase_characters) return false;
  const Cell first = next_.at(x, y);
  if (!IsBlank(first.ch)) return false;
  const Look look = blank_looks_[first.attr];
  int end = x;
  while (end < kScreenColumns && LookOf(next_.at(end + 1, y)) == look) ++end;
  int changes = 0;
  for (int i = x; i <= end; ++i) changes += !Current(i, y);
  const std::optional<Rendition> pen = ErasePenFor(look, false, first.attr);
  constexpr int kRunCost = 10;  // ECH and the move past it
  if (!pen || end == kScreenColumns || changes < kRunCost + SgrCost(*pen)) return false;
  MoveTo(x, y);
  SetErasePen(*pen);
  out_ += Csi(end - x + 1, 'X');
  MarkErased(Index(x, y), static_cast<size_t>(end - x + 1));
  resume = end + 1;
  return true;
}

void FrameWriter::WriteCell(int x, int y) {
  const size_t i = Index(x, y);
  const Cell cell = next_.cells[i];
  const Glyph& glyph = glyphs_[cell.ch];
  MoveTo(x, y);
  SetAcs(glyph.acs);
  if (!WritableInPen(cell)) SetPen(pens_[cell.attr]);
  out_ += glyph.text;
  shown_.cells[i] = cell;
  known_[i] = 1;
  // After the last column the cursor waits to wrap, or sits beyond the frame on a wider
  // terminal: either way the next write positions it first.
  state_.cursor_x = x < kScreenColumns ? x + 1 : 0;
}

// --- The terminal's state -----------------------------------------------------------------------

void FrameWriter::MoveTo(int x, int y) {
  if (state_.cursor_x == x && state_.cursor_y == y) return;
  const std::string bytes = MoveBytes(x, y);
  // Cells written again on the way are what the frame holds there.
  if (state_.cursor_y == y && state_.cursor_x > 0 && state_.cursor_x < x && bytes == RewriteBytes(state_.cursor_x, x, y)) {
    for (int i = state_.cursor_x; i < x; ++i) {
      shown_.cells[Index(i, y)] = next_.at(i, y);
      known_[Index(i, y)] = 1;
    }
  }
  out_ += bytes;
  state_.cursor_x = x;
  state_.cursor_y = y;
}

std::string Cup(int x, int y) {
  std::string s = kCsi;
  if (y != 1 || x != 1) s += std::to_string(y);
  if (x != 1) s += ';' + std::to_string(x);
  s += 'H';
  return s;
}

// The shortest way there: an absolute move, or a move down or up followed by one along the row.
std::string FrameWriter::MoveBytes(int x, int y) const {
  std::string best = Cup(x, y);
  const int cy = state_.cursor_y;
  const int cx = state_.cursor_x;
  if (cy == 0) return best;
  const auto consider = [&](const std::string& vertical, int column) {
    if (vertical.size() >= best.size()) return;
    const std::string s = vertical + Horizontal(column, x, y);
    if (s.size() < best.size()) best = s;
  };
  if (y == cy) {
    consider("", cx);
    return best;
  }
  if (y > cy) {
    bool safe = true;
    for (int r = cy; r < y && safe; ++r) safe = LineFeedSafe(r);
    if (safe && y - cy <= 3) consider("\r" + std::string(static_cast<size_t>(y - cy), '\n'), 1);
    consider(Csi(y - cy, 'B'), cx);
  } else {
    consider(Csi(cy - y, 'A'), cx);
  }
  if (caps_.column_row_address) consider(Csi(y, 'd'), cx);
  return best;
}

// Along row y from column `from` (0: not known) to x.
std::string FrameWriter::Horizontal(int from, int x, int y) const {
  if (from == x) return "";
  std::string best = x == 1 ? "\r" : "\r" + Csi(x - 1, 'C');
  if (caps_.column_row_address && Csi(x, 'G').size() < best.size()) best = Csi(x, 'G');
  if (from == 0) return best;
  if (x > from) {
    const std::string cuf = Csi(x - from, 'C');
    if (cuf.size() < best.size()) best = cuf;
    const std::string again = RewriteBytes(from, x, y);
    if (!again.empty() && again.size() < best.size()) best = again;
  } else {
    const std::string back = from - x <= 2 ? std::string(static_cast<size_t>(from - x), '\b') : Csi(from - x, 'D');
    if (back.size() < best.size()) best = back;
  }
  return best;
}

// The cells between `from` and x written again, when the current pen and character set draw
// them all; empty otherwise.
std::string FrameWriter::RewriteBytes(int from, int x, int y) const {
  std::string again;
  for (int i = from; i < x; ++i) {
    const Cell cell = next_.at(i, y);
    if (!WritableInPen(cell) || again.size() > 8) return "";
    again += glyphs_[cell.ch].text;
  }
  return again;
}

// The pen, or its reversed twin where that is shorter to reach: switching between the text's
// colours and the bars' reversed ones then costs SGR 7 and 27.
void FrameWriter::SetPen(const Rendition& pen) {
  if (state_.pen && *state_.pen == pen) return;
  std::string sgr;
  AppendSgr(sgr, state_.pen, pen, caps_);
  Rendition chosen = pen;
  if (const std::optional<Rendition> twin = ReversedTwin(pen); twin && state_.pen) {
    if (*state_.pen == *twin) return;
    std::string twin_sgr;
    AppendSgr(twin_sgr, state_.pen, *twin, caps_);
    if (twin_sgr.size() < sgr.size()) {
      sgr.swap(twin_sgr);
      chosen = *twin;
    }
  }
  out_ += sgr;
  state_.pen = chosen;
}

// Erases fill by the pen as it is, so a reversed twin will not do.
void FrameWriter::SetErasePen(const Rendition& pen) {
  if (state_.pen && *state_.pen == pen) return;
  AppendSgr(out_, state_.pen, pen, caps_);
  state_.pen = pen;
}

int FrameWriter::SgrCost(const Rendition& to) const {
  if (state_.pen && *state_.pen == to) return 0;
  std::string sgr;
  AppendSgr(sgr, state_.pen, to, caps_);
  return static_cast<int>(sgr.size());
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
                        const TerminalCaps& caps, WriterState& state) {
  FrameWriter writer(next, caps, state);
  return writer.Render(last, scrolls);
}

std::string RenderFrame(const Frame* last, const Frame& next, std::span<const ScrollOp> scrolls,
                        const TerminalCaps& caps) {
  WriterState state;
  return RenderFrame(last, next, scrolls, caps, state);
}

}  // namespace quire
