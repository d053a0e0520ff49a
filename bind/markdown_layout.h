// The layout of a Markdown document's text in the book, apart from its reading: words filled into
// lines of a width, and tables drawn in the PC's frame characters, their columns fitted to the
// width the screen leaves where their words allow it. Everything here works on styled characters
// alone, so it can be tried on its own.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "bind/book_assembler.h"

namespace quire {

// A hard break inside inline text; never a character of it.
inline constexpr uint8_t kHardBreak = 0x0D;

// A word of inline text: the characters [begin, end), and whether a hard break comes before it.
struct Word {
  size_t begin = 0;
  size_t end = 0;
  bool breaks_before = false;
};
using WordLine = std::vector<Word>;

// The columns `chars` take on the screen, a tab counted as 8.
int ColumnsOf(std::span<const StyledChar> chars);

// The words of `chars`, split at blanks (but for the blanks of code, marked kNoBreak) and hard
// breaks.
std::vector<Word> SplitWords(std::span<const StyledChar> chars);

// The words filled into lines of at most `room` columns, a new line at each hard break. A word wider
// than `room` has a line of its own, or with `cut_long_words` is cut into pieces of `room`.
std::vector<WordLine> FillLines(std::span<const StyledChar> chars, int room, bool cut_long_words);

// No line but the first starts with what the reader takes for a screen-only mark ("-C-") or a
// program marker ("[X"): such a word takes the word before it along to its line, or goes back
// to the line before when that line holds one word only.
void KeepMarksOffLineStarts(std::span<const StyledChar> chars, std::vector<WordLine>& lines);

// A line's words, one blank between two; the blank keeps the emphasis both words share.
std::vector<StyledChar> JoinWords(std::span<const StyledChar> chars, const WordLine& line);

// A line of wrapped text, and the index in the text of its first character (its place in the
// source is that character's).
struct WrappedLine {
  std::vector<StyledChar> chars;
  size_t first = 0;
};

// Inline text wrapped into lines of at most `room` columns: its words filled into lines, and, with
// `keep_marks_off_starts` (for lines at the left edge, which nothing indents), no line but the
// first starting with what the reader hides.
std::vector<WrappedLine> WrapWords(std::span<const StyledChar> chars, int room, bool keep_marks_off_starts);

enum class Align { kLeft, kCenter, kRight };

struct TableCell {
  std::vector<StyledChar> chars;  // one line of text: no tabs or hard breaks
  Align align = Align::kLeft;
};

struct TableRow {
  std::vector<TableCell> cells;
  int source_line = 0;
};

struct Table {
  std::vector<TableRow> rows;
  size_t head_rows = 0;  // the first rows, drawn in bold with a rule under them
};

// The width of each column's text: as wide as its widest cell where the table then fits into
// `fit` columns, frame included; else as narrow as its longest word and no narrower, wider in
// proportion to its text where room is left, where that fits; else as wide as its widest cell
// where that fits into `widest`; else fitted to `widest` in the same way, and where even its
// longest words do not fit, narrower, the widest columns first.
std::vector<int> ColumnWidths(const Table& table, int fit, int widest);

struct DrawnLine {
  std::string bytes;
  int source_line = 0;
};

// The table drawn with its columns `widths` wide: each cell's words filled into its column (a word
// wider than the column cut), aligned in it; a rule under the head rows, and between every two
// rows where a row takes more than one line.
std::vector<DrawnLine> DrawTable(const Table& table, const std::vector<int>& widths);

}  // namespace quire
