// The layout of a Markdown document's text in the book, apart from its reading: the room a block
// has beside the margin and its indentation, words filled into lines of that room, headings with
// their rules, thematic breaks, and tables drawn in the PC's frame characters, their columns
// fitted to the width the screen leaves where their words allow it. Everything here works on
// styled characters and figures alone, so it can be tried on its own.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "bind/book_assembler.h"

namespace quire {

inline constexpr int kScreenWidth = 80;
// The columns of a line the reader can show: the screen and the 193 it pans.
inline constexpr int kWidestShown = kScreenWidth + 193;

// The columns a block's text has: the screen less the book's margin and the block's indentation,
// and never fewer than 10, however deep the block stands or wide the margin is.
int TextRoom(int margin, int indent);

// The same for a line the reader pans across: the widest it shows less the margin and the
// indentation, never fewer than 10.
int PannedRoom(int margin, int indent);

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

// A heading laid out in `room` columns: its text in `style` (bold or underline) in place of any
// bold or underline of its own, wrapped as WrapWords does, and, where `ruled`, a rule of '═' under
// it as long as its text, at most `room`.
struct HeadingLayout {
  std::vector<WrappedLine> text;
  std::string rule;  // empty where not ruled
};
HeadingLayout HeadingLines(std::span<const StyledChar> chars, uint8_t style, bool ruled, int room,
                           bool keep_marks_off_starts);

// A thematic break: a rule of '─' across the room.
std::string ThematicBreak(int room);

// The short rule of '─' above a section's notes.
std::string NotesRule();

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

// A table laid out for a block `indent` columns in beside a margin of `margin`: its columns fitted
// to the text's room (TextRoom) where its words allow it, else as wide as its cells where the
// reader can pan across them (PannedRoom), else fitted to what it can pan across; and drawn.
struct TableLayout {
  std::vector<DrawnLine> lines;
  int columns = 0;        // the drawn table's width, frame included
  bool too_wide = false;  // wider than the reader can pan across, its columns one character wide
};
TableLayout LayOutTable(const Table& table, int margin, int indent);

}  // namespace quire
