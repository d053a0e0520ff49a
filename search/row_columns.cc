#include "search/row_columns.h"

#include "book/phrase_table.h"
#include "search/folded_lines.h"

namespace quire {
namespace {

constexpr int kLastColumn = 80;

}  // namespace

RowColumns::RowColumns(LineDecoder& decoder, uint16_t line, int column_offset, uint8_t text_attr)
    : decoder_(decoder), column_offset_(column_offset) {
  if (line == 0 || line > decoder.book().LineCount()) return;
  const size_t first_byte = decoder.book().LocateLine(line).offset;
  const bool plain_text_is_plain = decoder.ByteAt(first_byte) != kEsc && decoder.ByteAt(first_byte) != 0x00;
  const ScreenStartResult start = decoder.ScreenStart(line);
  if (start.kind == LineKind::PlainLine) {
    LayOutPlain(first_byte + (start.marked ? 1 : 0), start);
  } else if (!plain_text_is_plain) {
    LayOutCells(start, text_attr);
  }
  // Otherwise the line is marked and its plain text holds the stored bytes while the screen
  // decodes them as cells: no character of the text has a cell of its own, and none is shown.
}

int RowColumns::ColumnOf(int position) const {
  if (position < 1 || position > static_cast<int>(columns_.size())) return 0;
  return columns_[static_cast<size_t>(position - 1)];
}

void RowColumns::AddRun(int col, int count) {
  for (int i = 0; i < count; ++i) columns_.push_back(col + i <= kLastColumn ? static_cast<uint8_t>(col + i) : 0);
}

void RowColumns::AddHidden(int count) { columns_.insert(columns_.end(), static_cast<size_t>(count), 0); }

// `position` is the first byte of the plain text: the ScreenOnlyMark or ProgramMarker, if any,
// lies between it and start.position and is in the text but not on the screen.
void RowColumns::LayOutPlain(size_t position, const ScreenStartResult& start) {
  const bool phrases = decoder_.Packed() && !start.marked;
  auto text_length = [&](uint8_t b) {
    if (b == kTab) return 8;
    if (phrases && IsPhraseCode(b)) return static_cast<int>(PhraseFor(b).size());
    return IsMarkupCode(b) ? 0 : 1;
  };
  for (; position < start.position; ++position) AddHidden(text_length(decoder_.ByteAt(position)));

  int v = start.start_column;  // columns before this byte on the unpanned row, margin included
  bool row_ended = false;
  bool right_marker = false;
  for (uint8_t b = decoder_.ByteAt(position); b != kCarriageReturn; b = decoder_.ByteAt(++position)) {
    const int length = text_length(b);
    const int width = b == kTilde ? 0 : length;
    // Panning skips every byte that begins within the columns panned off, wide ones whole.
    if (row_ended || (column_offset_ > 0 && v <= column_offset_)) {
      AddHidden(length);
      v += width;
      continue;
    }
    const int col = v - column_offset_ + 1;
    v += width;
    if (IsMarkupCode(b)) {
      continue;  // takes no column, even past the row's end
    } else if (b == kTab) {
      AddRun(col, 8);  // a tab goes on past the row's end without ending it
    } else if (col > kLastColumn) {
      AddHidden(length);  // the byte that does not fit ends the row
      row_ended = true;
    } else if (phrases && IsPhraseCode(b)) {
      AddRun(col, length);  // a phrase cut at column 80 ends the row
      row_ended = col + length - 1 > kLastColumn;
    } else if (b == kTilde) {
      AddHidden(1);
    } else {
      AddRun(col, length);
    }
    // The renderer puts » at column 80 when a byte follows the one that ended the row.
    if (row_ended) right_marker = decoder_.ByteAt(position + 1) != kCarriageReturn;
  }
  if (!right_marker) return;
  for (uint8_t& c : columns_) {
    if (c == kLastColumn) c = 0;
  }
}

// Stored screen images and numeric lines: one character per cell, 8 for a repeated tab, from
// column 1 with no margin and no hidden prefix; the renderer never puts » on such a row.
void RowColumns::LayOutCells(const ScreenStartResult& start, uint8_t text_attr) {
  const KeepDecoderState keep(decoder_);
  size_t position = start.position;
  int v = 0;
  while (decoder_.ByteAt(position) != kCarriageReturn) {
    if (!decoder_.DecodeCell(position, start.kind, text_attr)) break;
    const int width = decoder_.ApplyRepeatTab() ? 8 : 1;
    if (column_offset_ > 0 && v <= column_offset_) {
      AddHidden(width);
    } else {
      AddRun(v - column_offset_ + 1, width);
    }
    v += width;
  }
}

}  // namespace quire
