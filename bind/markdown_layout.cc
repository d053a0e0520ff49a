/*
 * Turns styled characters into finished book lines in two ways: text is split into words, filled
 * greedily into lines and joined again, and tables are measured, given column widths and drawn row
 * by row. A word is only a pair of indices into the caller's characters, so those must outlive it,
 * and a wrapped line can still name the index it came from. A table's widths must be settled
 * before its cells are filled, because they decide how many lines each row takes. Nothing is kept
 * between calls.
 */
#include "bind/markdown_layout.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "book/program_marker.h"

namespace quire {
namespace {

constexpr int kTabColumns = 8;
// A block is never laid out narrower than this, however deep it stands or wide the margin is.
constexpr int kNarrowest = 10;
constexpr int kNotesRuleLength = 10;
constexpr uint8_t kDoubleRule = 0xCD;  // '═' under the headings of the section level and above
constexpr uint8_t kSingleRule = 0xC4;  // '─' of a thematic break and above a section's notes

// The PC's single frame: corners, tees, the cross and the lines.
struct Frame {
  uint8_t left, middle, right;
};
constexpr Frame kTop = {0xDA, 0xC2, 0xBF};
constexpr Frame kBetween = {0xC3, 0xC5, 0xB4};
constexpr Frame kBottom = {0xC0, 0xC1, 0xD9};
constexpr uint8_t kVertical = 0xB3;
constexpr uint8_t kHorizontal = 0xC4;

bool IsBlank(const StyledChar& c) { return (c.byte == ' ' || c.byte == '\t') && !(c.style & kNoBreak); }

int ColumnsOf(const StyledChar& c) { return c.byte == '\t' ? kTabColumns : 1; }

int ColumnsOf(std::span<const StyledChar> chars, const Word& word) {
  return ColumnsOf(chars.subspan(word.begin, word.end - word.begin));
}

// A word wider than `room` as pieces of at most `room` columns (a character wider than that alone).
void CutInto(std::span<const StyledChar> chars, Word word, int room, std::vector<Word>& out) {
  // The test for `used > 0` gives each piece at least one character, so a character wider than
  // `room` cannot stall the loop. Ten plain characters in a room of 4 become pieces of 4, 4 and 2.
  // Only the first piece inherits the hard break. FillLines cannot put two pieces back on one
  // line, since the later one starts with the character that did not fit.
  int used = 0;
  size_t begin = word.begin;
  for (size_t i = word.begin; i < word.end; ++i) {
    const int columns = ColumnsOf(chars[i]);
    if (used > 0 && used + columns > room) {
      out.push_back({begin, i, begin == word.begin && word.breaks_before});
      begin = i;
      used = 0;
    }
    used += columns;
  }
  out.push_back({begin, word.end, begin == word.begin && word.breaks_before});
}

// Whether the reader would hide the start of a line that begins with the word.
bool LooksLikeMark(std::span<const StyledChar> chars, const Word& word) {
  std::string text;
  for (size_t i = word.begin; i < word.end; ++i) text += static_cast<char>(chars[i].byte);
  return HiddenPrefixLength(text) > 0;
}

int Sum(const std::vector<int>& values) { return std::accumulate(values.begin(), values.end(), 0); }

// For each column, the columns of its widest cell (`widest_text`) or of its longest word.
std::vector<int> ColumnFigures(const Table& table, size_t columns, bool widest_text) {
  // Starting at 1 keeps a column whose cells are all empty one character wide. A row may have
  // fewer cells than `columns`, never more. A column's widest cell is at least as wide as its
  // longest word, so the differences Spread takes are not negative.
  std::vector<int> figures(columns, 1);
  for (const TableRow& row : table.rows) {
    for (size_t c = 0; c < row.cells.size(); ++c) {
      const std::vector<StyledChar>& chars = row.cells[c].chars;
      if (widest_text) {
        figures[c] = std::max(figures[c], ColumnsOf(chars));
        continue;
      }
      for (const Word& word : SplitWords(chars)) figures[c] = std::max(figures[c], ColumnsOf(chars, word));
    }
  }
  return figures;
}

// Each column as wide as its longest word, and what `room` leaves beyond those shared out in
// proportion to how much wider each column's widest cell is.
std::vector<int> Spread(const std::vector<int>& natural, const std::vector<int>& least, int room) {
  // Expects the longest words to fit into `room` and the widest cells not to. Widest cells {20,
  // 10}, longest words {5, 4} and a room of 20 leave 11 to share by 15 and 6: 7 and 3 after
  // rounding down, so 12 and 7, and the one column left over makes 13 and 7.
  const int64_t extra = room - Sum(least);
  int64_t wanted = 0;
  for (size_t c = 0; c < natural.size(); ++c) wanted += natural[c] - least[c];
  std::vector<int> widths = least;
  // With every widest cell a single word there is nothing to share by, and the division below
  // would be by zero.
  if (wanted <= 0) return widths;
  for (size_t c = 0; c < widths.size(); ++c)
    widths[c] += static_cast<int>(extra * (natural[c] - least[c]) / wanted);
  // What the rounding down left over, a column each, to the first that can take it.
  int left = room - Sum(widths);
  for (size_t c = 0; c < widths.size() && left > 0; ++c) {
    if (widths[c] < natural[c]) ++widths[c], --left;
  }
  return widths;
}

// Columns whose longest words do not fit into `room` together: the widest cut to one width, the
// largest at which all fit, and what is left over given to the first of them.
std::vector<int> Squeeze(const std::vector<int>& least, int room) {
  const auto total_at = [&](int cap) {
    int64_t total = 0;
    for (const int width : least) total += std::min(width, cap);
    return total;
  };
  // Searches for the largest cap whose total fits; `least` must not be empty. Longest words {30,
  // 20, 5} in a room of 30 give a cap of 12, total 29, and the spare column makes 13, 12, 5. Where
  // not even one character a column fits, or `room` is negative, the cap stays 1 and the total
  // exceeds `room`.
  int low = 1, high = *std::max_element(least.begin(), least.end());
  while (low < high) {
    // Rounding up matters: with `high` one above `low`, rounding down would give `low` again and
    // the loop would not end.
    const int mid = low + (high - low + 1) / 2;
    if (total_at(mid) <= room)
      low = mid;
    else
      high = mid - 1;
  }
  std::vector<int> widths(least.size());
  for (size_t c = 0; c < least.size(); ++c) widths[c] = std::min(least[c], low);
  int64_t left = room - total_at(low);
  for (size_t c = 0; c < widths.size() && left > 0; ++c) {
    if (widths[c] < least[c]) ++widths[c], --left;
  }
  return widths;
}

std::vector<int> FittedWidths(const std::vector<int>& natural, const std::vector<int>& least, int room) {
  return Sum(least) <= room ? Spread(natural, least, room) : Squeeze(least, room);
}

// The 2 added to each width is the blank RowLine puts on either side of the text, so rules and
// rows line up. Widths {5, 3} make 1 + 7 + 1 + 5 + 1 = 15 columns.
std::string Rule(const Frame& frame, const std::vector<int>& widths) {
  std::string rule(1, static_cast<char>(frame.left));
  for (size_t c = 0; c < widths.size(); ++c) {
    rule.append(static_cast<size_t>(widths[c] + 2), static_cast<char>(kHorizontal));
    rule += static_cast<char>(c + 1 < widths.size() ? frame.middle : frame.right);
  }
  return rule;
}

// A row's cells, each as the lines of its column.
using CellLines = std::vector<std::vector<StyledChar>>;

// An empty cell, or one the row lacks, gets no lines at all; RowLine then draws it blank.
std::vector<CellLines> RowCells(const TableRow& row, const std::vector<int>& widths) {
  std::vector<CellLines> cells(widths.size());
  for (size_t c = 0; c < row.cells.size() && c < widths.size(); ++c) {
    const std::vector<StyledChar>& chars = row.cells[c].chars;
    for (const WordLine& line : FillLines(chars, widths[c], true)) cells[c].push_back(JoinWords(chars, line));
  }
  return cells;
}

// Line `k` of a row: each cell's line `k`, aligned in its column.
std::string RowLine(const TableRow& row, const std::vector<CellLines>& cells, const std::vector<int>& widths,
                    size_t k, bool head) {
  static const std::vector<StyledChar> kNone;
  std::vector<StyledChar> chars{{kVertical, 0}};
  for (size_t c = 0; c < widths.size(); ++c) {
    const std::vector<StyledChar>& text = k < cells[c].size() ? cells[c][k] : kNone;
    const Align align = c < row.cells.size() ? row.cells[c].align : Align::kLeft;
    // Held at 0 because a negative count would become a huge size in the inserts below.
    const int room = std::max(widths[c] - ColumnsOf(text), 0);
    // When centred, an odd blank goes to the right: a room of 5 puts 2 before the text and 3 after
    // it.
    const int before = align == Align::kRight ? room : align == Align::kCenter ? room / 2 : 0;
    chars.insert(chars.end(), static_cast<size_t>(before + 1), {' ', 0});
    for (StyledChar ch : text) {
      if (head) ch.style |= kBold;
      chars.push_back(ch);
    }
    chars.insert(chars.end(), static_cast<size_t>(room - before + 1), {' ', 0});
    chars.push_back({kVertical, 0});
  }
  return StyledBytes(chars);
}

}  // namespace

// A margin of 40 and an indentation of 36 leave 4 columns, which become 10, so such a line runs
// past the screen's edge. ThematicBreak turns its room into a string length and relies on this
// being positive.
int TextRoom(int margin, int indent) {
  return std::max(std::max(kScreenWidth - margin, 1) - indent, kNarrowest);
}

int PannedRoom(int margin, int indent) { return std::max(kWidestShown - margin - indent, kNarrowest); }

int ColumnsOf(std::span<const StyledChar> chars) {
  int columns = 0;
  for (const StyledChar& c : chars) columns += ColumnsOf(c);
  return columns;
}

std::vector<Word> SplitWords(std::span<const StyledChar> chars) {
  std::vector<Word> words;
  bool hard_break = false;
  for (size_t i = 0; i < chars.size();) {
    if (chars[i].byte == kHardBreak || IsBlank(chars[i])) {
      // Remembered until the next word, so several hard breaks in a row act as one and leave no
      // empty line, and one after the last word has no effect.
      hard_break = hard_break || chars[i].byte == kHardBreak;
      ++i;
      continue;
    }
    const size_t begin = i;
    while (i < chars.size() && !IsBlank(chars[i]) && chars[i].byte != kHardBreak) ++i;
    words.push_back({begin, i, hard_break});
    hard_break = false;
  }
  return words;
}

std::vector<WordLine> FillLines(std::span<const StyledChar> chars, int room, bool cut_long_words) {
  room = std::max(room, 1);
  std::vector<Word> words;
  for (const Word& word : SplitWords(chars)) {
    if (cut_long_words && ColumnsOf(chars, word) > room) {
      CutInto(chars, word, room, words);
    } else {
      words.push_back(word);
    }
  }
  std::vector<WordLine> lines;
  int used = 0;
  for (const Word& word : words) {
    const int columns = ColumnsOf(chars, word);
    // The 1 is the blank JoinWords will add. With a room of 6, words of 2 and 3 columns share a
    // line (2 + 1 + 3 = 6) and the next word starts another. Each line gets at least one word,
    // which callers taking `front()` depend on.
    if (!lines.empty() && !word.breaks_before && used + 1 + columns <= room) {
      lines.back().push_back(word);
      used += 1 + columns;
      continue;
    }
    lines.push_back({word});
    used = columns;
  }
  return lines;
}

void KeepMarksOffLineStarts(std::span<const StyledChar> chars, std::vector<WordLine>& lines) {
  size_t before = 0;  // the last line that still holds a word
  for (size_t l = 1; l < lines.size(); ++l) {
    WordLine& line = lines[l];
    WordLine& previous = lines[before];
    if (LooksLikeMark(chars, line.front())) {
      // Lines "a b" and "-C- x" become "a" and "b -C- x"; lines "a" and "-C- x" become "a -C-" and
      // "x". Taking the only word of the previous line would leave that line empty.
      if (previous.size() > 1) {
        line.insert(line.begin(), previous.back());
        previous.pop_back();
      } else {
        previous.push_back(line.front());
        line.erase(line.begin());
      }
    }
    // A line emptied by giving up its only word is passed over, so the next one is compared with
    // the last line that still has words.
    if (!line.empty()) before = l;
  }
  std::erase_if(lines, [](const WordLine& line) { return line.empty(); });
}

std::vector<StyledChar> JoinWords(std::span<const StyledChar> chars, const WordLine& line) {
  std::vector<StyledChar> joined;
  for (const Word& word : line) {
    // The styles compared are those of the characters on either side of the gap, so a word that is
    // bold only in part passes bold on only if its near end has it.
    if (!joined.empty())
      joined.push_back({' ', static_cast<uint8_t>(chars[word.begin].style & joined.back().style)});
    joined.insert(joined.end(), chars.begin() + static_cast<std::ptrdiff_t>(word.begin),
                  chars.begin() + static_cast<std::ptrdiff_t>(word.end));
  }
  return joined;
}

std::vector<WrappedLine> WrapWords(std::span<const StyledChar> chars, int room, bool keep_marks_off_starts) {
  std::vector<WordLine> lines = FillLines(chars, room, false);
  if (keep_marks_off_starts) KeepMarksOffLineStarts(chars, lines);
  std::vector<WrappedLine> wrapped;
  wrapped.reserve(lines.size());
  // The index is read after marks have been moved, so it belongs to the word that now starts the
  // line.
  for (const WordLine& line : lines) wrapped.push_back({JoinWords(chars, line), line.front().begin});
  return wrapped;
}

HeadingLayout HeadingLines(std::span<const StyledChar> chars, uint8_t style, bool ruled, int room,
                           bool keep_marks_off_starts) {
  std::vector<StyledChar> styled(chars.begin(), chars.end());
  // Only bold and underline are replaced: kNoBreak has to survive, or the blanks of inline code
  // would become places to wrap.
  for (StyledChar& c : styled) c.style = static_cast<uint8_t>((c.style & ~(kBold | kUnderline)) | style);
  HeadingLayout heading{WrapWords(styled, room, keep_marks_off_starts), {}};
  if (ruled) {
    // Measured on the whole text before wrapping: a heading of 100 columns in a room of 71 gets a
    // rule of 71.
    const int length = std::min(ColumnsOf(styled), room);
    heading.rule.assign(static_cast<size_t>(length), static_cast<char>(kDoubleRule));
  }
  return heading;
}

std::string ThematicBreak(int room) {
  return std::string(static_cast<size_t>(room), static_cast<char>(kSingleRule));
}

std::string NotesRule() { return std::string(kNotesRuleLength, static_cast<char>(kSingleRule)); }

std::vector<int> ColumnWidths(const Table& table, int fit, int widest) {
  size_t columns = 0;
  for (const TableRow& row : table.rows) columns = std::max(columns, row.cells.size());
  if (columns == 0) return {};
  const std::vector<int> natural = ColumnFigures(table, columns, true);
  const std::vector<int> least = ColumnFigures(table, columns, false);
  // Each column costs two blanks and a frame line, plus one line at the left edge. With two
  // columns, widest cells {40, 30}, longest words {8, 6} and a `fit` of 71, the frame takes 7; 77
  // is too wide but 21 fits, so Spread shares out 64 as 37 and 27.
  const int frame = 3 * static_cast<int>(columns) + 1;
  if (Sum(natural) + frame <= fit) return natural;
  if (Sum(least) + frame <= fit) return Spread(natural, least, fit - frame);
  if (Sum(natural) + frame <= widest) return natural;
  return FittedWidths(natural, least, widest - frame);
}

std::vector<DrawnLine> DrawTable(const Table& table, const std::vector<int>& widths) {
  if (table.rows.empty() || widths.empty()) return {};
  std::vector<std::vector<CellLines>> rows;
  // One wrapped cell anywhere puts rules between all rows, since otherwise a row's second line
  // could pass for a row of its own.
  bool wrapped = false;
  for (const TableRow& row : table.rows) {
    rows.push_back(RowCells(row, widths));
    for (const CellLines& cell : rows.back()) wrapped = wrapped || cell.size() > 1;
  }
  std::vector<DrawnLine> lines{{Rule(kTop, widths), table.rows.front().source_line}};
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const TableRow& row = table.rows[r];
    // At least 1, so that a row of empty cells is still drawn.
    size_t height = 1;
    for (const CellLines& cell : rows[r]) height = std::max(height, cell.size());
    for (size_t k = 0; k < height; ++k)
      lines.push_back({RowLine(row, rows[r], widths, k, r < table.head_rows), row.source_line});
    const bool last = r + 1 == table.rows.size();
    if (!last && (wrapped || r + 1 == table.head_rows))
      lines.push_back({Rule(kBetween, widths), row.source_line});
  }
  lines.push_back({Rule(kBottom, widths), table.rows.back().source_line});
  return lines;
}

TableLayout LayOutTable(const Table& table, int margin, int indent) {
  const int widest = PannedRoom(margin, indent);
  TableLayout layout{DrawTable(table, ColumnWidths(table, TextRoom(margin, indent), widest))};
  if (layout.lines.empty()) return layout;
  // The top rule holds frame characters only, one byte a column.
  layout.columns = static_cast<int>(layout.lines.front().bytes.size());
  // Happens only when one character a column is already too much: n columns then take 4n + 1, so
  // with no margin or indentation 68 columns fit exactly into 273 and 69 need 277.
  layout.too_wide = layout.columns > widest;
  return layout;
}

}  // namespace quire
