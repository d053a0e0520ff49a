// One line laid out on its screen row, by the one walk that knows the rules: the margin, the
// prefixes the screen hides, tabs and packed phrases, the "~" that takes no column, the pan, the
// end of the row with its « and » markers, and the cells of stored screen images and numeric
// lines. For each of the 80 cells it gives what the cell shows and which character of the line's
// plain text (BuildPlainLine without markup), if any, that is: the renderer draws the cells, the
// find repaints a hit's characters through the same walk.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "book/line_decoder.h"
#include "console/frame.h"

namespace quire {

inline constexpr uint8_t kLeftMarker = 0xAE;   // «: columns panned off to the left
inline constexpr uint8_t kRightMarker = 0xAF;  // »: more of the line past column 80

struct RowStyle {
  uint8_t text_attr = 0x07;
  uint8_t highlight_attr = 0x0E;
  int column_offset = 0;  // columns panned off to the left
};

struct RowLayout {
  std::array<Cell, kScreenColumns> cells;  // what the row shows
  // For each cell, the 1-based position in the plain text (at most 255) of the character it
  // shows; 0 where it shows none of it.
  std::array<uint16_t, kScreenColumns> text_positions;
  // The column (1..80) that shows character `position` (1-based) of the plain text, or 0 when the
  // row does not show it: hidden by a prefix, panned off, past the row's end, under a marker, a
  // "~".
  int ColumnOf(int position) const;
  // The decoder state the row leaves: what the row below it starts from.
  DecoderState state;
};

// Lays line `line` out from decoder state `from` (what the row above left); a line above
// LineCount is a row of blanks.
RowLayout LayOutRow(const LineDecoder& decoder, uint16_t line, const RowStyle& style,
                    const DecoderState& from);

}  // namespace quire
