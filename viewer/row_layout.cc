#include "viewer/row_layout.h"

#include <algorithm>

#include "book/phrase_table.h"

namespace quire {
namespace {

constexpr int kLastColumn = kScreenColumns;

// A row being laid out: the cells so far and the plain-text position reached.
class RowWriter {
 public:
  RowWriter(RowLayout& layout, uint8_t attr) : layout_(layout) {
    layout_.cells.fill(Cell{' ', attr});
    layout_.text_positions.fill(0);
  }

  // Puts `count` cells of `ch` from column `col` (those up to column 80), the first showing plain
  // text position `position` and the next ones the positions after it (0: none).
  void Put(int col, int count, uint8_t ch, uint8_t attr, int position) {
    const int first = std::max(col, 1), last = std::min(col + count - 1, kLastColumn);
    for (int c = first; c <= last; ++c) Set(c, ch, attr, position > 0 ? position + c - col : 0);
  }
  // One character at column col (up to 80).
  void PutOne(int col, uint8_t ch, uint8_t attr, int position) {
    if (col <= kLastColumn) Set(col, ch, attr, position);
  }
  void PutText(int col, std::string_view text, uint8_t attr, int position) {
    const int last = std::min(col + static_cast<int>(text.size()) - 1, kLastColumn);
    for (int c = std::max(col, 1); c <= last; ++c) {
      Set(c, static_cast<uint8_t>(text[static_cast<size_t>(c - col)]), attr, position > 0 ? position + c - col : 0);
    }
  }
 private:
  // The plain text holds 255 characters at most; what lies beyond is in no text.
  void Set(int col, uint8_t ch, uint8_t attr, int position) {
    const auto i = static_cast<size_t>(col - 1);
    layout_.cells[i] = Cell{ch, attr};
    layout_.text_positions[i] =
        position > 0 && position <= static_cast<int>(kMaxPlainLength) ? static_cast<uint16_t>(position) : uint16_t{0};
  }

  RowLayout& layout_;
};

// Cells a TAB (or a repeated character) fills from col: 8, fewer at the end of the row.
int TabWidthAt(int col) {
  if (col <= kLastColumn - 7) return 8;
  if (col <= kLastColumn) return kLastColumn + 1 - col;
  return 0;
}

// The walk over one row, from the line's first shown byte to its end, in the row's columns: an
// item that begins on column 1 or before it of a panned row (the columns panned off, and the
// one the left marker takes) is passed over whole, so the pan and the drawing are one walk.
// Each step returns the column reached.
class RowWalk {
 public:
  RowWalk(const LineDecoder& decoder, RowLayout& layout, const RowStyle& style, DecoderState& state)
      : decoder_(decoder),
        style_(style),
        state_(state),
        row_(layout, style.text_attr),
        row_attr_(style.text_attr) {}

  void LayOut(uint16_t line);

 private:
  int PlainText(const ScreenStartResult& start, size_t& position, int col);
  int Cells(const ScreenStartResult& start, size_t& position, int col);
  bool PannedOff(int col) const { return style_.column_offset > 0 && col <= 1; }

  const LineDecoder& decoder_;
  const RowStyle& style_;
  DecoderState& state_;  // the layout's own: carried in from the row above, left for the row below
  RowWriter row_;
  uint8_t row_attr_;  // TextAttr, changed by the emphasis codes of a plain line
  int text_ = 1;      // the plain-text position of the next character
  bool has_text_ = true;
  int At() const { return has_text_ ? text_ : 0; }
};

// Every row is laid out from column 1 to 80, so pages never need clearing first.
void RowWalk::LayOut(uint16_t line) {
  if (line > decoder_.book().LineCount()) return;
  const ScreenStartResult start = decoder_.ScreenStart(line);
  const bool plain = start.kind == LineKind::PlainLine;
  // A marked line that the screen decodes as cells has its stored bytes as plain text: none of
  // its characters has a cell of its own.
  has_text_ = plain || !start.marked;
  text_ = 1 + start.hidden_text;
  size_t position = start.position;
  int col = start.start_column + 1 - style_.column_offset;
  if (style_.column_offset > 0) state_.LastAttr = style_.text_attr;
  if (plain) {
    col = PlainText(start, position, col);
    // A plain line stops just past the byte that did not fit; the marker says more follows it.
    if (col > kLastColumn && start.bytes[position] != kCarriageReturn) row_.Put(kLastColumn, 1, kRightMarker, row_attr_, 0);
  } else {
    col = Cells(start, position, col);
  }
  // A line that ended in the columns panned off leaves the whole row blank.
  const int from = std::clamp(col, 1, kLastColumn + 1);
  row_.Put(from, kLastColumn + 1 - from, ' ', row_attr_, 0);
  if (style_.column_offset > 0) row_.Put(1, 1, kLeftMarker, row_attr_, 0);
}

// On a panned row the margin falls on cells already blank or about to be overwritten. What is
// panned off draws nothing and its emphasis codes change nothing: the rest of the row starts in
// TextAttr.
int RowWalk::PlainText(const ScreenStartResult& start, size_t& position, int col) {
  const LineBytes& line = start.bytes;
  const bool phrases = decoder_.Packed() && !start.marked;
  for (uint8_t b = line[position]; b != kCarriageReturn; b = line[position]) {
    ++position;
    const std::string_view text = PlainExpansion(b, phrases, false);
    const int at = At();
    text_ += static_cast<int>(text.size());
    if (PannedOff(col)) {
      if (b != kTilde) col += static_cast<int>(text.size());
    } else if (IsEmphasisOn(b)) {
      row_attr_ = style_.highlight_attr;
    } else if (IsEmphasisOff(b)) {
      row_attr_ = style_.text_attr;
    } else if (b == kTab) {
      row_.Put(col, TabWidthAt(col), ' ', row_attr_, at);
      col += 8;
    } else if (phrases && IsPhraseCode(b) && col <= kLastColumn) {
      const int fits = std::min<int>(static_cast<int>(text.size()), kLastColumn + 1 - col);
      row_.PutText(col, text.substr(0, static_cast<size_t>(fits)), row_attr_, at);
      // A phrase cut at the row's end ends the row like any byte that did not fit.
      if (fits < static_cast<int>(text.size())) return kLastColumn + 1;
      col += static_cast<int>(text.size());
    } else if (col > kLastColumn) {
      return col;  // this byte did not fit: the row ends here
    } else if (b != kTilde) {
      row_.PutOne(col, b == kFormFeed ? ' ' : b, row_attr_, at);
      ++col;
    }
  }
  return col;
}

int RowWalk::Cells(const ScreenStartResult& start, size_t& position, int col) {
  const DecoderState& state = state_;
  bool pan_filled = style_.column_offset == 0;
  // The whole line is decoded even past the row's end, as the decoder state carries on.
  while (start.bytes[position] != kCarriageReturn) {
    if (!pan_filled && !PannedOff(col)) {
      // A stored screen image continues its last cell's look into the columns panned away.
      if (start.kind == LineKind::EscLine) row_.Put(1, col - 1, state.PrevChar, state.LastAttr, 0);
      pan_filled = true;
    }
    if (!LineDecoder::DecodeCell(start.bytes, position, start.kind, style_.text_attr, state_)) break;
    const bool repeat_tab = state.CellChar == kTab && !state.FromNumber;
    const int at = At();
    text_ += repeat_tab ? 8 : 1;
    if (PannedOff(col)) {
      col += repeat_tab ? 8 : 1;
    } else if (col <= kLastColumn) {
      if (repeat_tab) {
        row_.Put(col, TabWidthAt(col), state.PrevChar, state.CellAttr, at);
        col += 8;
      } else {
        row_.PutOne(col, state.CellChar, state.CellAttr, at);
        ++col;
      }
    }
    LineDecoder::ApplyRepeatTab(state_);
  }
  return col;
}

}  // namespace

int RowLayout::ColumnOf(int position) const {
  if (position < 1) return 0;
  for (size_t i = 0; i < text_positions.size(); ++i) {
    if (text_positions[i] == position) return static_cast<int>(i) + 1;
  }
  return 0;
}

RowLayout LayOutRow(const LineDecoder& decoder, uint16_t line, const RowStyle& style,
                    const DecoderState& from) {
  RowLayout layout;
  layout.state = from;
  RowWalk(decoder, layout, style, layout.state).LayOut(line);
  return layout;
}

}  // namespace quire
