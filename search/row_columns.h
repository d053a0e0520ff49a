// Where the characters of a line's plain text stand on the line's screen row, laid out by the
// rules the page renderer draws with: the margin, the hidden prefixes, tabs and phrases, the
// "~" that takes no column, panning, and the end of the row with its markers. The find repaints
// a hit through it, so that it colours only cells that really show the hit.
#pragma once

#include <cstdint>
#include <vector>

#include "book/line_decoder.h"

namespace quire {

class RowColumns {
 public:
  // Leaves the decoder state as it was.
  RowColumns(LineDecoder& decoder, uint16_t line, int column_offset, uint8_t text_attr);

  // The screen column (1..80) that shows character `position` (1-based) of the plain text, or 0
  // when the row does not show it: hidden by a prefix, panned off, past the row's end, under a
  // marker, or a "~".
  int ColumnOf(int position) const;

 private:
  void LayOutPlain(size_t position, const ScreenStartResult& start);
  void LayOutCells(const ScreenStartResult& start, uint8_t text_attr);
  // Appends `count` characters from column `col` on, each shown only up to column 80.
  void AddRun(int col, int count);
  void AddHidden(int count);

  LineDecoder& decoder_;
  int column_offset_;
  std::vector<uint8_t> columns_;  // one entry per character of the plain text
};

}  // namespace quire
