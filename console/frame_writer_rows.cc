// The frame writer's moves of whole rows (scrolls) and of the text inside a row (character
// inserts and deletes).
#include <algorithm>
#include <cstdlib>

#include "console/frame_writer.h"

namespace quire {
namespace {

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

uint64_t RowHash(const Look* looks) {
  uint64_t hash = 1469598103934665603ull;
  for (int x = 0; x < kScreenColumns; ++x) hash = (hash ^ looks[x]) * 1099511628211ull;
  return hash;
}

}  // namespace

bool FrameWriter::CanScroll() const {
  return caps_.scroll_region ? (caps_.scroll_up_down || caps_.insert_delete_lines || caps_.index_lines)
                             : caps_.insert_delete_lines;
}

void FrameWriter::ApplyScrolls(std::span<const ScrollOp> scrolls) {
  for (const ScrollOp& op : Merged(scrolls, next_.rows)) {
    // A recorded move is exact, and worth sending unless it moves the whole block out (then
    // nothing moved stays) or the rows it keeps are to be written again anyway.
    if (CanScroll() && ScrollBenefit(op.top, op.bottom, op.lines) > 0) Scroll(op.top, op.bottom, op.lines);
  }
}

// Rows of `next` that the terminal shows elsewhere: a page moved by PgDn or PgUp, or lines moved
// in ways the console did not record. The block move that saves most is made, if any saves.
void FrameWriter::FindMovedRows() {
  const int rows = next_.rows;
  if (rows < 3 || !CanScroll()) return;
  std::vector<uint64_t> was(static_cast<size_t>(rows + 2), 0), now(static_cast<size_t>(rows + 2), 1);
  // How much of a row is more than its trailing blanks: moving rows of little else is not worth a
  // scroll, and such rows match far too easily.
  std::vector<int> weight(static_cast<size_t>(rows + 1));
  int changed = 0;
  for (int y = 1; y <= rows; ++y) {
    const Look* shown = &shown_[Index(1, y)];
    const bool known = std::find(shown, shown + kScreenColumns, kUnknownLook) == shown + kScreenColumns;
    was[static_cast<size_t>(y)] = known ? RowHash(shown) : 0;
    now[static_cast<size_t>(y)] = RowHash(&want_[Index(1, y)]) | 1;  // never 0, so never equal to unknown
    weight[static_cast<size_t>(y)] = MismatchesWith(y, Want(kScreenColumns, y));
    changed += now[static_cast<size_t>(y)] != was[static_cast<size_t>(y)];
  }
  if (changed < 3) return;  // a moved block changes at least two rows, and one more comes in
  int best_benefit = 0, best_top = 0, best_bottom = 0, best_lines = 0;
  for (int k = -(rows - 2); k <= rows - 2; ++k) {
    if (k == 0) continue;
    const int first = std::max(1, 1 - k), last = std::min(rows, rows - k);
    const auto matches = [&](int r) {
      return r >= first && r <= last && now[static_cast<size_t>(r)] == was[static_cast<size_t>(r + k)];
    };
    for (int y = first; y <= last; ++y) {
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

// The cell at the end of the first row a scroll frees, where a row's blanks usually are: what the
// freed rows are best erased to.
const Cell& FrameWriter::FreedCell(int top, int bottom, int lines) const {
  return next_.at(kScreenColumns, lines > 0 ? bottom : top);
}

int FrameWriter::ScrollBenefit(int top, int bottom, int lines) const {
  const int n = std::abs(lines);
  const int height = bottom - top + 1;
  if (height < 2 || n >= height) return 0;
  const Cell& freed = FreedCell(top, bottom, lines);
  const std::optional<Rendition> pen = ErasePenFor(tables_.LookOf(freed, looks_), true, freed.attr);
  const Look erased = LookTables::BlankLookOf(ErasedLook(pen.value_or(Rendition{}), caps_.back_colour_erase));
  int before = 0, after = 0;
  for (int y = top; y <= bottom; ++y) {
    before += Mismatches(y, y);
    const int source = y + lines;
    after += source >= top && source <= bottom ? Mismatches(y, source) : MismatchesWith(y, erased);
  }
  constexpr int kScrollCost = 12;  // region, scroll, pen and cursor moves
  return before - after - kScrollCost;
}

void FrameWriter::Scroll(int top, int bottom, int lines) {
  const Cell& freed = FreedCell(top, bottom, lines);
  const std::optional<Rendition> pen = ErasePenFor(tables_.LookOf(freed, looks_), true, freed.attr);
  SetErasePen(pen.value_or(Rendition{}));
  EmitScroll(top, bottom, lines);
  MoveRows(shown_, ScrollOp{top, bottom, lines}, kUnknownLook);
  const int n = std::min(std::abs(lines), bottom - top + 1);
  const int first_freed = lines > 0 ? bottom - n + 1 : top;
  // Without a region, rows come in from beyond a terminal taller than the frame.
  if (caps_.scroll_region || state_.rows == next_.rows) {
    MarkErased(Index(1, first_freed), static_cast<size_t>(n * kScreenColumns));
  }
}

// A row move in the best way the terminal has: SU or SD inside the region, IL or DL at its top,
// IND or RI at its edge; without a region, DL and IL in pairs, so that the rows below come back.
void FrameWriter::EmitScroll(int top, int bottom, int lines) {
  const int n = std::abs(lines);
  const bool up = lines > 0;
  if (caps_.scroll_region) {
    SetRegion(top, bottom);
    if (IndexAtTheEdge(top, bottom, lines)) return;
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

// One line at the region's edge where the cursor stands, or on the row beside it: IND or RI, the
// shortest, which leaves the cursor on the row that came free, where the new line goes.
bool FrameWriter::IndexAtTheEdge(int top, int bottom, int lines) {
  const bool up = lines > 0;
  const int edge = up ? bottom : top;
  const int beside = up ? bottom + 1 : top - 1;
  const int y = state_.cursor_y;
  if (std::abs(lines) != 1 || !caps_.index_lines || y == 0 || (y != edge && y != beside)) return false;
  if (beside < 1 || beside > next_.rows) return false;
  if (y == beside) out_ += up ? "\x1b[A" : "\x1b[B";
  out_ += up ? "\x1b" "D" : "\x1b" "M";
  state_.cursor_y = edge;
  return true;
}

// DECSTBM, which homes the cursor; the region stays set for the frames that follow.
void FrameWriter::SetRegion(int top, int bottom) {
  const bool full = top == 1 && bottom == next_.rows && state_.rows == next_.rows;
  const int wanted_bottom = full ? -1 : bottom;
  if (state_.region_top == top && state_.region_bottom == wanted_bottom) return;
  if (full) {
    out_ += "\x1b[r";
  } else {
    out_ += "\x1b[";
    out_ += std::to_string(top);
    out_ += ';';
    out_ += std::to_string(bottom);
    out_ += 'r';
  }
  state_.region_top = top;
  state_.region_bottom = wanted_bottom;
  state_.cursor_x = state_.cursor_y = 1;
}

int FrameWriter::TerminalRows() const { return state_.rows > 0 ? state_.rows : next_.rows; }

// Without a scroll region the margins are the screen's edges; with one, the rows DECSTBM set,
// which are not known until the writer has set them itself.
std::optional<FrameWriter::Margins> FrameWriter::CurrentMargins() const {
  if (!caps_.scroll_region) return Margins{1, TerminalRows()};
  if (state_.region_top == 0) return std::nullopt;
  return Margins{state_.region_top, state_.region_bottom == -1 ? TerminalRows() : state_.region_bottom};
}

// CUD stops at the bottom margin when it starts at or above it, and CUU at the top margin when
// it starts at or below it (VT100, xterm, tmux, the Linux console alike): a move across a margin
// would end on the margin instead.
bool FrameWriter::VerticalMoveStays(int from_y, int to_y) const {
  const std::optional<Margins> margins = CurrentMargins();
  if (!margins) return false;
  if (to_y > from_y) return !(from_y <= margins->bottom && to_y > margins->bottom);
  return !(from_y >= margins->top && to_y < margins->top);
}

// A line feed scrolls at the bottom margin and at the screen's last row.
bool FrameWriter::LineFeedSafe(int from_y) const {
  const std::optional<Margins> margins = CurrentMargins();
  if (!margins || from_y >= next_.rows || from_y >= TerminalRows()) return false;
  return from_y != margins->bottom;
}

// --- Rows whose text moved sideways -------------------------------------------------------------

// Mismatches in row y after deleting (n > 0) or inserting (n < 0) |n| characters at column `at`;
// inserted cells hold `erased`, cells brought in at the edge are not known.
int FrameWriter::ShiftMismatches(int y, int at, int n, Look erased) const {
  const Look* want = &want_[Index(1, y)];
  const Look* shown = &shown_[Index(1, y)];
  int count = 0;
  for (int x = 1; x < at; ++x) count += shown[x - 1] != want[x - 1];
  for (int x = at; x <= kScreenColumns; ++x) {
    const int source = x + n;
    if (n < 0 && x < at - n) {
      count += want[x - 1] != erased;
    } else {
      count += source > kScreenColumns || shown[source - 1] != want[x - 1];
    }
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
  const Look erased = ErasedLookNow();
  const Look* want = &want_[Index(1, y)];
  const Look* shown = &shown_[Index(1, y)];
  int best_n = 0, best = before;
  // Only shifts under which most of the few columns after the change point match are counted.
  const auto likely = [&](int n) {
    int matches = 0;
    for (int x = at; x < at + 8; ++x) {
      const int source = x + n;
      if (source >= 1 && source <= kScreenColumns && shown[source - 1] == want[x - 1]) ++matches;
    }
    return matches >= 4;
  };
  for (int n = 1; n <= 8; ++n) {
    for (const int shift : {n, -n}) {
      if (!likely(shift)) continue;
      const int after = ShiftMismatches(y, at, shift, erased);
      if (after < best) best = after, best_n = shift;
    }
  }
  constexpr int kShiftCost = 10;
  if (best_n == 0 || before - best <= kShiftCost) return;
  if (best_n > 0) {
    DeleteChars(y, at, best_n);
  } else {
    InsertChars(y, at, -best_n);
  }
}

void FrameWriter::DeleteChars(int y, int at, int n) {
  // What comes in at the terminal's right edge is erased in the pen: on a terminal as wide as
  // the frame in the look the row ends in where that can be, on a wider one in the default
  // colours, which it keeps beyond the frame.
  const Cell& edge = next_.at(kScreenColumns, y);
  const std::optional<Rendition> pen = ErasePenFor(tables_.LookOf(edge, looks_), true, edge.attr);
  SetErasePen(pen && state_.columns == kScreenColumns ? *pen : Rendition{});
  MoveTo(at, y);
  out_ += Csi(n, 'P');
  const auto row = shown_.begin() + static_cast<long>(Index(1, y));
  std::copy(row + at - 1 + n, row + kScreenColumns, row + at - 1);
  if (state_.columns == kScreenColumns) {
    MarkErased(Index(kScreenColumns - n + 1, y), static_cast<size_t>(n));
  } else {
    std::fill(row + kScreenColumns - n, row + kScreenColumns, kUnknownLook);
  }
}

void FrameWriter::InsertChars(int y, int at, int n) {
  // Inserted characters push the last columns out: on a wider terminal they would show beyond
  // the frame, so those are blanked first.
  if (state_.columns != kScreenColumns) {
    if (!caps_.erase_characters) return;
    SetErasePen(Rendition{});
    MoveTo(kScreenColumns - n + 1, y);
    out_ += Csi(n, 'X');
  }
  if (!state_.pen || !ErasesCleanly(*state_.pen, caps_.back_colour_erase)) SetErasePen(Rendition{});
  MoveTo(at, y);
  out_ += Csi(n, '@');
  const auto row = shown_.begin() + static_cast<long>(Index(1, y));
  std::copy_backward(row + at - 1, row + kScreenColumns - n, row + kScreenColumns);
  MarkErased(Index(at, y), static_cast<size_t>(n));
}

}  // namespace quire
