#include "console/frame_writer.h"

#include <algorithm>
#include <cstring>

namespace quire {
namespace {

constexpr char kCsi[] = "\x1b[";

}  // namespace

std::string Csi(int n, char final) {
  std::string s = kCsi;
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

FrameWriter::FrameWriter(const Frame& next, const TerminalCaps& caps, const LookTables& tables, WriterState& state)
    : next_(next),
      caps_(caps),
      tables_(tables),
      looks_(tables.For(next.bright_backgrounds)),
      state_(state),
      want_(next.cells.size()),
      shown_(next.cells.size(), kUnknownLook) {
  PenChanged();
}

// --- Looks --------------------------------------------------------------------------------------

int FrameWriter::Mismatches(int y, int source) const {
  const Look* want = &want_[Index(1, y)];
  const Look* shown = &shown_[Index(1, source)];
  int count = 0;
  for (int x = 0; x < kScreenColumns; ++x) count += shown[x] != want[x];
  return count;
}

int FrameWriter::MismatchesWith(int y, Look look) const {
  const Look* want = &want_[Index(1, y)];
  int count = 0;
  for (int x = 0; x < kScreenColumns; ++x) count += want[x] != look;
  return count;
}

bool FrameWriter::WritableInPen(Cell c) const {
  if (!state_.pen || tables_.glyphs()[c.ch].acs != in_acs_) return false;
  if (IsBlank(c.ch)) return pen_blank_look_ == looks_.blank_looks[c.attr];
  return pen_plain_ == looks_.pens[c.attr];
}

void FrameWriter::PenChanged() {
  if (!state_.pen) {
    pen_blank_look_ = kUnknownLook;
    return;
  }
  pen_plain_ = Canonical(*state_.pen);
  pen_blank_look_ = LookTables::BlankLookOf(*state_.pen);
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
    return LookTables::BlankLookOf(erased) == want;
  };
  if (state_.pen && fits(*state_.pen)) return state_.pen;
  // The pen of the cells to be written next, so that no second change of pen follows.
  if (preferred_attr >= 0 && fits(looks_.pens[preferred_attr])) return looks_.pens[preferred_attr];
  auto& known = erase_pens_[full_width ? 1 : 0];
  for (const auto& [look, pen] : known) {
    if (look == want) return pen;
  }
  std::optional<Rendition> found;
  for (int a = 0; a < 256 && !found; ++a) {
    if (looks_.blank_looks[a] == want && fits(looks_.pens[a])) found = looks_.pens[a];
  }
  if (!found && fits(Rendition{})) found = Rendition{};
  known.emplace_back(want, found);
  return found;
}

Look FrameWriter::ErasedLookNow() const {
  if (!state_.pen || !ErasesCleanly(*state_.pen, caps_.back_colour_erase)) return kUnknownLook;
  return LookTables::BlankLookOf(ErasedLook(*state_.pen, caps_.back_colour_erase));
}

void FrameWriter::MarkErased(size_t first, size_t count) {
  const Look erased = ErasedLookNow();
  std::fill_n(shown_.begin() + static_cast<long>(first), std::min(count, shown_.size() - first), erased);
}

// --- The start ----------------------------------------------------------------------------------

std::string FrameWriter::Render(const Frame* last, std::span<const ScrollOp> scrolls) {
  const bool whole = last == nullptr || last->rows != next_.rows ||
                     last->bright_backgrounds != next_.bright_backgrounds;
  if (!whole && scrolls.empty() && last->cells == next_.cells) {
    TakeCursor(*last);
    return Finish(last, false);  // only the cursor, if anything
  }
  for (size_t i = 0; i < want_.size(); ++i) want_[i] = tables_.LookOf(next_.cells[i], looks_);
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
  for (size_t i = 0; i < shown_.size(); ++i) shown_[i] = tables_.LookOf(last.cells[i], looks_);
  TakeCursor(last);
}

// Without a state of its own, the cursor is where the last frame showed it.
void FrameWriter::TakeCursor(const Frame& last) {
  if (state_.cursor_y == 0 && last.cursor_visible) {
    state_.cursor_x = std::clamp(last.cursor_x, 1, kScreenColumns);
    state_.cursor_y = std::clamp(last.cursor_y, 1, std::max(last.rows, 1));
  }
}

// The most common blank look of the frame, for the clear to fill with where it can.
Look FrameWriter::CommonBlankLook() const {
  std::vector<std::pair<Look, int>> counts;
  for (size_t i = 0; i < want_.size(); ++i) {
    if (!IsBlank(next_.cells[i].ch)) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == want_[i]; });
    if (it != counts.end()) {
      ++it->second;
    } else if (counts.size() < 32) {
      counts.emplace_back(want_[i], 1);
    }
  }
  const auto best = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return best == counts.end() ? LookTables::BlankLookOf(Rendition{}) : best->first;
}

// The terminal's picture is not known: a clean start, with autowrap off so that nothing written
// in the last column can scroll the screen, and no scroll region.
void FrameWriter::ClearScreen() {
  state_.pen.reset();
  PenChanged();
  out_ += "\x1b[?7l";
  if (!caps_.utf8) out_ += caps_.enable_acs;
  out_ += caps_.exit_acs;
  if (caps_.scroll_region) {
    out_ += "\x1b[r";  // which homes the cursor
    state_.region_top = 1;
    state_.region_bottom = -1;
  } else {
    out_ += "\x1b[H";
  }
  state_.cursor_x = state_.cursor_y = 1;
  SetErasePen(ErasePenFor(CommonBlankLook(), true).value_or(Rendition{}));
  out_ += "\x1b[2J";
  MarkErased(0, shown_.size());
}

// --- Cells --------------------------------------------------------------------------------------

int FrameWriter::FirstChange(int x, int y) const {
  while (x <= kScreenColumns && Current(x, y)) ++x;
  return x;
}

// Rows the scrolls leave alone whose first change the current pen can write: drawn before the
// scrolls change the pen, so that a frame that changes a bar and a text row switches the pen
// once, not twice.
void FrameWriter::DrawRowsInPenFirst(std::span<const ScrollOp> scrolls) {
  for (int y = 1; y <= next_.rows; ++y) {
    const bool moved = std::any_of(scrolls.begin(), scrolls.end(),
                                   [y](const ScrollOp& op) { return y >= op.top && y <= op.bottom; });
    const int x = FirstChange(1, y);
    if (!moved && x <= kScreenColumns && WritableInPen(next_.at(x, y))) DrawRow(y);
  }
}

// The first row again preferring one the current pen can go on with, then from the top.
void FrameWriter::DrawChanges() {
  std::vector<int> rows;
  for (int y = 1; y <= next_.rows; ++y) {
    if (FirstChange(1, y) <= kScreenColumns) rows.push_back(y);
  }
  const auto in_pen = std::find_if(rows.begin(), rows.end(),
                                   [this](int y) { return WritableInPen(next_.at(FirstChange(1, y), y)); });
  if (in_pen != rows.end()) {
    DrawRow(*in_pen);
    rows.erase(in_pen);
  }
  for (const int y : rows) DrawRow(y);
}

void FrameWriter::MeasureRow(int y) {
  const Look* want = &want_[Index(1, y)];
  run_end_[kScreenColumns] = kScreenColumns;
  for (int x = kScreenColumns - 1; x >= 1; --x) run_end_[x] = want[x - 1] == want[x] ? run_end_[x + 1] : x;
  uniform_from_ = IsBlank(next_.at(kScreenColumns, y).ch) ? kScreenColumns : kScreenColumns + 1;
  while (uniform_from_ > 1 && uniform_from_ <= kScreenColumns && want[uniform_from_ - 2] == want[kScreenColumns - 1]) {
    --uniform_from_;
  }
}

void FrameWriter::DrawRow(int y) {
  ShiftRow(y);
  MeasureRow(y);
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
  if (x < uniform_from_) return false;
  const Cell first = next_.at(x, y);
  const Look look = Want(x, y);
  int last_change = 0;
  for (int i = x; i <= kScreenColumns; ++i) {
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
  const int write_cost = (last_change - x + 1) + (WritableInPen(first) ? 0 : SgrCost(looks_.pens[first.attr]));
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
  const Look look = Want(x, y);
  const int end = run_end_[x];
  constexpr int kRunCost = 10;  // ECH and the move past it
  if (end == kScreenColumns || end - x + 1 < kRunCost) return false;
  int changes = 0;
  for (int i = x; i <= end; ++i) changes += !Current(i, y);
  if (changes < kRunCost) return false;
  const std::optional<Rendition> pen = ErasePenFor(look, false, first.attr);
  if (!pen || changes < kRunCost + SgrCost(*pen)) return false;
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
  const Glyph& glyph = tables_.glyphs()[cell.ch];
  MoveTo(x, y);
  SetAcs(glyph.acs);
  if (!WritableInPen(cell)) SetPen(looks_.pens[cell.attr]);
  out_ += glyph.text;
  shown_[i] = want_[i];
  // After the last column the cursor waits to wrap, or sits beyond the frame on a wider
  // terminal: either way the next write positions it first.
  state_.cursor_x = x < kScreenColumns ? x + 1 : 0;
}

// --- The terminal's state -----------------------------------------------------------------------

// --- Cursor moves -------------------------------------------------------------------------------
// A move is planned by its length in bytes, part up or down and part along the row, and only the
// shortest is put into bytes.

namespace {

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
// The length of "CSI n F", n left out where it is 1.
int CsiLength(int n) { return 3 + (n != 1 ? Digits(n) : 0); }
int CupLength(int x, int y) { return 3 + (y != 1 || x != 1 ? Digits(y) : 0) + (x != 1 ? 1 + Digits(x) : 0); }

}  // namespace

FrameWriter::Along FrameWriter::PlanAlong(int from, int x, int y) const {
  if (from == x) return {Along::kNone, 0};
  Along best = x == 1 ? Along{Along::kReturn, 1} : Along{Along::kReturnForward, 1 + CsiLength(x - 1)};
  const auto consider = [&best](Along::Kind kind, int cost) {
    if (cost >= 0 && cost < best.cost) best = {kind, cost};
  };
  if (caps_.column_row_address) consider(Along::kColumn, CsiLength(x));
  if (from == 0) return best;
  if (x > from) {
    consider(Along::kForward, CsiLength(x - from));
    consider(Along::kRewrite, RewriteLength(from, x, y));
  } else {
    if (from - x <= 2) consider(Along::kBackspaces, from - x);
    consider(Along::kBack, CsiLength(from - x));
  }
  return best;
}

FrameWriter::MovePlan FrameWriter::PlanMove(int x, int y) const {
  MovePlan best{MovePlan::kAbsolute, {Along::kNone, 0}, CupLength(x, y)};
  const int cy = state_.cursor_y;
  const int cx = state_.cursor_x;
  if (cy == 0) return best;
  const auto consider = [&](MovePlan::Vertical vertical, int cost, int column) {
    if (cost >= best.cost) return;
    const Along along = PlanAlong(column, x, y);
    if (cost + along.cost < best.cost) best = {vertical, along, cost + along.cost};
  };
  if (y == cy) {
    consider(MovePlan::kStay, 0, cx);
    return best;
  }
  // Relative moves only where no margin stops them; otherwise an absolute one does.
  if (y > cy) {
    bool safe = y - cy <= 3;
    for (int r = cy; r < y && safe; ++r) safe = LineFeedSafe(r);
    if (safe) consider(MovePlan::kLineFeeds, 1 + (y - cy), 1);
    if (VerticalMoveStays(cy, y)) consider(MovePlan::kDown, CsiLength(y - cy), cx);
  } else if (VerticalMoveStays(cy, y)) {
    consider(MovePlan::kUp, CsiLength(cy - y), cx);
  }
  if (caps_.column_row_address) consider(MovePlan::kRow, CsiLength(y), cx);
  return best;
}

void FrameWriter::MoveTo(int x, int y) {
  const int cx = state_.cursor_x;
  const int cy = state_.cursor_y;
  if (cx == x && cy == y) return;
  const MovePlan plan = PlanMove(x, y);
  switch (plan.vertical) {
    case MovePlan::kAbsolute:
      out_ += "\x1b[";
      if (y != 1 || x != 1) out_ += std::to_string(y);
      if (x != 1) {
        out_ += ';';
        out_ += std::to_string(x);
      }
      out_ += 'H';
      break;
    case MovePlan::kStay: break;
    case MovePlan::kLineFeeds:
      out_ += '\r';
      out_.append(static_cast<size_t>(y - cy), '\n');
      break;
    case MovePlan::kDown: out_ += Csi(y - cy, 'B'); break;
    case MovePlan::kUp: out_ += Csi(cy - y, 'A'); break;
    case MovePlan::kRow: out_ += Csi(y, 'd'); break;
  }
  if (plan.vertical != MovePlan::kAbsolute) AppendAlong(plan.along, plan.vertical == MovePlan::kLineFeeds ? 1 : cx, x, y);
  state_.cursor_x = x;
  state_.cursor_y = y;
}

void FrameWriter::AppendAlong(const Along& along, int from, int x, int y) {
  switch (along.kind) {
    case Along::kNone: return;
    case Along::kReturn: out_ += '\r'; return;
    case Along::kReturnForward:
      out_ += '\r';
      out_ += Csi(x - 1, 'C');
      return;
    case Along::kColumn: out_ += Csi(x, 'G'); return;
    case Along::kForward: out_ += Csi(x - from, 'C'); return;
    case Along::kBackspaces: out_.append(static_cast<size_t>(from - x), '\b'); return;
    case Along::kBack: out_ += Csi(from - x, 'D'); return;
    case Along::kRewrite:
      // The cells on the way, written again as the frame holds them.
      for (int i = from; i < x; ++i) {
        out_ += tables_.glyphs()[next_.at(i, y).ch].text;
        shown_[Index(i, y)] = want_[Index(i, y)];
      }
      return;
  }
}

// The bytes of the cells between `from` and x written again, when the current pen and character
// set draw them all; -1 otherwise, or when that is longer than any move.
int FrameWriter::RewriteLength(int from, int x, int y) const {
  int length = 0;
  for (int i = from; i < x; ++i) {
    const Cell cell = next_.at(i, y);
    if (!WritableInPen(cell) || length > 8) return -1;
    length += static_cast<int>(tables_.glyphs()[cell.ch].text.size());
  }
  return length;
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
  PenChanged();
}

// Erases fill by the pen as it is, so a reversed twin will not do.
void FrameWriter::SetErasePen(const Rendition& pen) {
  if (state_.pen && *state_.pen == pen) return;
  AppendSgr(out_, state_.pen, pen, caps_);
  state_.pen = pen;
  PenChanged();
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
    if (caps_.cursor_shape && !state_.cursor_style_set) {
      out_ += "\x1b[4 q";  // DECSCUSR: the PC's underline cursor
      state_.cursor_style_set = true;
    }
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

}  // namespace quire
