#include "bind/markdown_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/line_decoder.h"

namespace quire {
namespace {

// Styled text written as a string: "*" switches bold, "`" the blanks of code (kNoBreak), "\r" is
// a hard break; every other character is itself.
std::vector<StyledChar> Styled(std::string_view text) {
  std::vector<StyledChar> chars;
  uint8_t style = 0;
  for (const char c : text) {
    if (c == '*') style ^= kBold;
    else if (c == '`') style ^= kNoBreak;
    else chars.push_back({c == '\r' ? kHardBreak : static_cast<uint8_t>(c), style});
  }
  return chars;
}

// Styled characters written back the same way, bold only.
std::string Shown(const std::vector<StyledChar>& chars) {
  std::string shown;
  bool bold = false;
  for (const StyledChar& c : chars) {
    if (((c.style & kBold) != 0) != bold) shown += '*', bold = !bold;
    shown += static_cast<char>(c.byte);
  }
  if (bold) shown += '*';
  return shown;
}

struct WrapCase {
  const char* name;
  const char* text;
  int room;
  bool keep_marks_off_starts;
  std::vector<std::string> lines;
  std::vector<size_t> firsts;  // where each line's first character stands in the text
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapWordsTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapWordsTest, FillsWordsIntoLinesOfTheRoom) {
  const WrapCase& c = GetParam();
  std::vector<std::string> lines;
  std::vector<size_t> firsts;
  for (const WrappedLine& line : WrapWords(Styled(c.text), c.room, c.keep_marks_off_starts)) {
    lines.push_back(Shown(line.chars));
    firsts.push_back(line.first);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(firsts, c.firsts);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WrapWordsTest,
    ::testing::Values(
        WrapCase{"Empty", "", 10, true, {}, {}},
        WrapCase{"OnlyBlanks", "   ", 10, true, {}, {}},
        WrapCase{"Fits", "one two three", 13, true, {"one two three"}, {0}},
        WrapCase{"OneColumnTooFew", "one two three", 12, true, {"one two", "three"}, {0, 8}},
        WrapCase{"BlanksBetweenWordsBecomeOne", "  a   b  ", 10, true, {"a b"}, {2}},
        WrapCase{"HardBreak", "a\r b c", 10, true, {"a", "b c"}, {0, 3}},
        WrapCase{"WordWiderThanTheRoomStandsAlone", "ab abcdefgh c", 4, true, {"ab", "abcdefgh", "c"}, {0, 3, 12}},
        WrapCase{"CodeBlanksDoNotBreak", "x `a b c` y", 5, true, {"x", "a b c", "y"}, {0, 2, 8}},
        WrapCase{"JoiningBlankKeepsSharedBold", "*a* *b* c", 10, true, {"*a b* c"}, {0}},
        // A mark would start the second line: the line before holds one word, so it goes back.
        WrapCase{"MarkGoesBackToALoneWord", "aaaa [X11] b", 5, true, {"aaaa [X11]", "b"}, {0, 11}},
        WrapCase{"MarkStaysWhereNothingIsHidden", "aaaa [X11] b", 5, false, {"aaaa", "[X11]", "b"}, {0, 5, 11}},
        // The line before holds more: its last word comes along.
        WrapCase{"MarkTakesTheWordBefore", "aa bb -C- cc", 5, true, {"aa", "bb -C-", "cc"}, {0, 3, 10}},
        WrapCase{"AMarkMayStartTheFirstLine", "[X:a]b c", 5, true, {"[X:a]b", "c"}, {0, 7}},
        WrapCase{"LowerCaseXIsNoMark", "aaaa [x11] b", 5, true, {"aaaa", "[x11]", "b"}, {0, 5, 11}}),
    [](const auto& info) { return std::string(info.param.name); });

// Table lines with the frame drawn in ASCII ("+" corners and tees, "-" and "|") and the emphasis
// codes as "{" and "}".
std::string Sketch(const std::string& bytes) {
  std::string sketch;
  for (const char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    switch (b) {
      case 0xDA: case 0xC2: case 0xBF: case 0xC3: case 0xC5: case 0xB4: case 0xC0: case 0xC1: case 0xD9:
        sketch += '+';
        break;
      case 0xC4:
        sketch += '-';
        break;
      case 0xB3:
        sketch += '|';
        break;
      default:
        sketch += IsEmphasisOn(b) ? '{' : IsEmphasisOff(b) ? '}' : ch;
    }
  }
  return sketch;
}

struct TableCase {
  const char* name;
  std::vector<std::vector<const char*>> rows;
  size_t head_rows;
  std::vector<Align> aligns;  // of each column; left where not given
  std::vector<int> widths;
  std::vector<std::string> drawn;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

Table TableOf(const TableCase& c) {
  Table table;
  table.head_rows = c.head_rows;
  for (size_t r = 0; r < c.rows.size(); ++r) {
    TableRow row;
    row.source_line = static_cast<int>(r) + 1;
    for (size_t k = 0; k < c.rows[r].size(); ++k)
      row.cells.push_back({Styled(c.rows[r][k]), k < c.aligns.size() ? c.aligns[k] : Align::kLeft});
    table.rows.push_back(std::move(row));
  }
  return table;
}

class DrawTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(DrawTableTest, DrawsTheCellsInTheirColumns) {
  std::vector<std::string> drawn;
  for (const DrawnLine& line : DrawTable(TableOf(GetParam()), GetParam().widths)) drawn.push_back(Sketch(line.bytes));
  EXPECT_EQ(drawn, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DrawTableTest,
    ::testing::Values(
        TableCase{"OneCell", {{"abc"}}, 0, {}, {3}, {"+-----+", "| abc |", "+-----+"}},
        TableCase{"NoColumns", {{"abc"}}, 0, {}, {}, {}},
        TableCase{"HeadInBoldWithARuleUnderIt",
                  {{"a", "b"}, {"c", "d"}, {"e", "f"}},
                  1,
                  {},
                  {1, 1},
                  {"+---+---+", "| {a} | {b} |", "+---+---+", "| c | d |", "| e | f |", "+---+---+"}},
        TableCase{"Aligned",
                  {{"ab", "ab", "ab"}},
                  0,
                  {Align::kLeft, Align::kCenter, Align::kRight},
                  {5, 5, 5},
                  {"+-------+-------+-------+", "| ab    |  ab   |    ab |", "+-------+-------+-------+"}},
        // A cell of two lines: rules between all the rows.
        TableCase{"WrappedCellRulesEveryRow",
                  {{"aa bb", "c"}, {"d", "e"}},
                  0,
                  {},
                  {2, 1},
                  {"+----+---+", "| aa | c |", "| bb |   |", "+----+---+", "| d  | e |", "+----+---+"}},
        TableCase{"LongWordCut", {{"abcdef"}}, 0, {}, {3}, {"+-----+", "| abc |", "| def |", "+-----+"}},
        TableCase{"MissingCellLeftEmpty",
                  {{"a", "b"}, {"c"}},
                  0,
                  {},
                  {1, 1},
                  {"+---+---+", "| a | b |", "| c |   |", "+---+---+"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WidthCase {
  const char* name;
  std::vector<std::vector<const char*>> rows;
  int fit;
  int widest;
  std::vector<int> widths;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class ColumnWidthsTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidthsTest, FitsTheColumnsAsTheirWordsAllow) {
  const WidthCase& c = GetParam();
  EXPECT_EQ(ColumnWidths(TableOf({c.name, c.rows, 0, {}, {}, {}}), c.fit, c.widest), c.widths);
}

// The frame of two columns takes 7 columns.
INSTANTIATE_TEST_SUITE_P(
    Tables, ColumnWidthsTest,
    ::testing::Values(WidthCase{"NoCells", {}, 80, 200, {}},
                      WidthCase{"WidestCellsFit", {{"abc", "de"}}, 12, 20, {3, 2}},
                      // Longest words 4 and 2; the 2 columns left over go to the wider text.
                      WidthCase{"SpreadOverTheLongestWords", {{"aaaa bbbb", "cc"}}, 15, 30, {6, 2}},
                      WidthCase{"AsWideAsTheCellsWhereThePanAllows", {{"aaaa bbbb", "cccc dddd"}}, 14, 25, {9, 9}},
                      WidthCase{"FittedToThePan", {{"aaaa bbbb", "cccc dddd"}}, 14, 24, {9, 8}},
                      // Even the longest words do not fit: the widest is cut first.
                      WidthCase{"SqueezedBelowTheLongestWords", {{"aaaaaa", "bb"}}, 5, 10, {2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
