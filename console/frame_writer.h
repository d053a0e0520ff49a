// The work of one RenderFrame call (present.h): what the terminal shows, cell by cell as a look,
// as far as it is known, and the state the bytes written so far leave it in. Internal to the
// console layer.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/frame.h"
#include "console/look_tables.h"
#include "console/present.h"

namespace quire {

class FrameWriter {
 public:
  FrameWriter(const Frame& next, const TerminalCaps& caps, const LookTables& tables, WriterState& state);

  std::string Render(const Frame* last, std::span<const ScrollOp> scrolls);

 private:
  // --- Looks ----------------------------------------------------------------------------------
  static size_t Index(int x, int y) { return static_cast<size_t>((y - 1) * kScreenColumns + (x - 1)); }
  Look Want(int x, int y) const { return want_[Index(x, y)]; }
  bool Current(int x, int y) const { return shown_[Index(x, y)] == want_[Index(x, y)]; }
  bool IsBlank(uint8_t ch) const { return tables_.glyphs().IsBlank(ch); }
  // Cells of row y of `next` that a row showing shown_'s row `source` would get wrong.
  int Mismatches(int y, int source) const;
  int MismatchesWith(int y, Look look) const;
  // Whether a cell of `next` can be written with the current pen: its own rendition, or for a
  // blank any pen of the same blank look.
  bool WritableInPen(Cell c) const;

  // --- Erasing --------------------------------------------------------------------------------
  // The pen to erase in so that the blanks look like `want`, or nothing. `full_width`: the erase
  // reaches the terminal's right edge. `preferred_attr` names the cells to be written next.
  std::optional<Rendition> ErasePenFor(Look want, bool full_width, int preferred_attr = -1) const;
  Look ErasedLookNow() const;
  // The cells an erase in the current pen filled.
  void MarkErased(size_t first, size_t count);

  // --- The start ------------------------------------------------------------------------------
  Look CommonBlankLook() const;
  void ClearScreen();
  void TakeLast(const Frame& last);
  void TakeCursor(const Frame& last);

  // --- Rows that moved (frame_writer_rows.cc) -------------------------------------------------
  bool CanScroll() const;
  void ApplyScrolls(std::span<const ScrollOp> scrolls);
  void FindMovedRows();
  int ScrollBenefit(int top, int bottom, int lines) const;
  const Cell& FreedCell(int top, int bottom, int lines) const;
  void Scroll(int top, int bottom, int lines);
  void EmitScroll(int top, int bottom, int lines);
  bool IndexAtTheEdge(int top, int bottom, int lines);
  void SetRegion(int top, int bottom);
  struct Margins {
    int top;
    int bottom;
  };
  int TerminalRows() const;
  std::optional<Margins> CurrentMargins() const;
  bool VerticalMoveStays(int from_y, int to_y) const;
  bool LineFeedSafe(int from_y) const;
  // Rows whose text moved sideways, as a pan moves it.
  void ShiftRow(int y);
  int ShiftMismatches(int y, int at, int n, Look erased) const;
  void DeleteChars(int y, int at, int n);
  void InsertChars(int y, int at, int n);

  // --- Cells ----------------------------------------------------------------------------------
  void DrawRowsInPenFirst(std::span<const ScrollOp> scrolls);
  void DrawChanges();
  int FirstChange(int x, int y) const;
  void DrawRow(int y);
  bool EraseToEnd(int x, int y);
  bool EraseRun(int x, int y, int& resume);
  void WriteCell(int x, int y);

  // --- The terminal's state -------------------------------------------------------------------
  struct Along {
    enum Kind { kNone, kReturn, kReturnForward, kColumn, kForward, kRewrite, kBackspaces, kBack };
    Kind kind;
    int cost;
  };
  struct MovePlan {
    enum Vertical { kAbsolute, kStay, kLineFeeds, kDown, kUp, kRow };
    Vertical vertical;
    Along along;
    int cost;
  };
  void MoveTo(int x, int y);
  MovePlan PlanMove(int x, int y) const;
  Along PlanAlong(int from, int x, int y) const;
  void AppendAlong(const Along& along, int from, int x, int y);
  int RewriteLength(int from, int x, int y) const;
  void SetPen(const Rendition& pen);
  void SetErasePen(const Rendition& pen);
  void PenChanged();
  void MeasureRow(int y);
  int SgrCost(const Rendition& to) const;
  void SetAcs(bool on);
  std::string Finish(const Frame* last, bool whole);

  const Frame& next_;
  const TerminalCaps& caps_;
  const LookTables& tables_;
  const LookTables::ForBit7& looks_;
  WriterState& state_;
  std::vector<Look> want_;   // the look of every cell of `next`
  std::vector<Look> shown_;  // what the terminal shows; kUnknownLook where not known
  std::string out_;
  bool in_acs_ = false;
  // The current pen's looks, kept with it, for the test made at every cell.
  Rendition pen_plain_;
  Look pen_blank_look_ = kUnknownLook;
  // Per row being drawn: where the run of blanks of one look that ends the row begins, and where
  // each run of equal looks ends.
  int uniform_from_ = kScreenColumns + 1;
  std::array<int, kScreenColumns + 2> run_end_{};
  // ErasePenFor's answers without the current pen, by look and reach.
  mutable std::vector<std::pair<Look, std::optional<Rendition>>> erase_pens_[2];
};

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

// "CSI n F", with n left out where it is 1, the default.
std::string Csi(int n, char final);

}  // namespace quire
