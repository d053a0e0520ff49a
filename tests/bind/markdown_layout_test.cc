/*
 * Checks how Markdown text is laid out for the screen: the room left for it, words wrapped into
 * lines, headings with their rules, and tables from column widths to the drawn frame. Cases are
 * written as plain strings; Styled turns them into styled characters for the code under test, and
 * Shown or Sketch turns the result back into strings to compare. TableOf builds the table for the
 * three table suites, each of which tests one step: drawing at given widths, choosing widths, and
 * fitting the whole table beside a margin and an indentation.
 */
#include "bind/markdown_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "book/line_decoder.h"

namespace quire {
namespace {

// Styled text written as a string: "*" switches bold, "/" italic, "_" underline, "`" the blanks of
// code (kNoBreak), "\r" is a hard break; every other character is itself.
std::vector<StyledChar> Styled(std::string_view text) {
  std::vector<StyledChar> chars;
  // Each mark flips its own bit, so marks may nest or overlap, and a mark left open lasts to the
  // end of the text.
  uint8_t style = 0;
  for (const char c : text) {
    // A mark adds no character, so positions expected by the cases count without marks: in "x `a b
    // c` y" the "y" is at 8, not 10. It also means that a case can't hold a mark character as
    // text.
    if (c == '*') style ^= kBold;
    else if (c == '/') style ^= kItalic;
    else if (c == '_') style ^= kUnderline;
    else if (c == '`') style ^= kNoBreak;
    else chars.push_back({c == '\r' ? kHardBreak : static_cast<uint8_t>(c), style});
  }
  return chars;
}

// Styled characters written back the same way, the emphasis only.
std::string Shown(const std::vector<StyledChar>& chars) {
  // The order here settles how marks are written when several change at one place: "_a /b/_" ends
  // with the italic mark before the underline.
  static constexpr std::pair<uint8_t, char> kMarks[] = {{kBold, '*'}, {kItalic, '/'}, {kUnderline, '_'}};
  std::string shown;
  uint8_t on = 0;
  const auto switch_to = [&](uint8_t style) {
    for (const auto& [bit, mark] : kMarks) {
      if ((style & bit) != (on & bit)) shown += mark;
    }
    // kNoBreak is dropped, so code comes back without its backticks.
    on = style & (kBold | kItalic | kUnderline);
  };
  for (const StyledChar& c : chars) {
    switch_to(c.style);
    shown += static_cast<char>(c.byte);
  }
  // Closes whatever is still on, so a bold text wrapped into two lines shows as two strings, each
  // with its own pair of marks.
  switch_to(0);
  return shown;
}

struct RoomCase {
  int margin;
  int indent;
  int text_room;
  int panned_room;
};

// With margin 5 and indentation 4 the screen leaves 80 - 9 = 71 columns and the pan 273 - 9 = 264.
// The floor of 10 applies to each room by itself: margin 90 leaves nothing of the screen, so 10,
// but still 183 of the pan.
TEST(RoomTest, TheScreenOrThePanLessTheMarginAndTheIndentationAndNeverBelowTen) {
  const RoomCase cases[] = {
      {0, 0, 80, 273},  {5, 4, 71, 264},  {0, 40, 40, 233}, {30, 40, 10, 203},
      {75, 0, 10, 198}, {90, 0, 10, 183}, {0, 270, 10, 10},
  };
  for (const RoomCase& c : cases) {
    EXPECT_EQ(TextRoom(c.margin, c.indent), c.text_room) << c.margin << " " << c.indent;
    EXPECT_EQ(PannedRoom(c.margin, c.indent), c.panned_room) << c.margin << " " << c.indent;
  }
}

struct WrapCase {
  const char* name;
  const char* text;
  int room;
  // When set, a word that the reader would take for a marker at the start of a line is kept off
  // the start of every line but the first.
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
  // Both results are compared because `first` can't be told from the line's text: dropped blanks
  // and hard breaks still count, so in "a\r b c" the second line begins at 3.
  for (const WrappedLine& line : WrapWords(Styled(c.text), c.room, c.keep_marks_off_starts)) {
    lines.push_back(Shown(line.chars));
    firsts.push_back(line.first);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(firsts, c.firsts);
}

// Keeping a mark off a line start outranks the room. In "aa bb -C- cc" with room 5, "aa bb" would
// fit and leave "-C-" to start the next line; so "bb" moves down with it, and "bb -C-" takes 6
// columns. A lone word can't move down without leaving its line empty, so there the mark joins it
// instead, as in "aaaa [X11]".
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

struct HeadingCase {
  const char* name;
  const char* text;
  // The emphasis of the whole heading. It replaces bold and underline found in the text, while
  // italics are kept beside it.
  uint8_t style;
  bool ruled;
  int room;
  std::vector<std::string> lines;
  size_t rule;  // its length; 0 for none
};

void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }

class HeadingLinesTest : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingLinesTest, WrapsTheTextInItsStyleWithItsRuleUnder) {
  const HeadingCase& c = GetParam();
  const HeadingLayout heading = HeadingLines(Styled(c.text), c.style, c.ruled, c.room, true);
  std::vector<std::string> lines;
  for (const WrappedLine& line : heading.text) lines.push_back(Shown(line.chars));
  EXPECT_EQ(lines, c.lines);
  // The rule is plain bytes with no style, so its size is its width in columns.
  EXPECT_EQ(heading.rule, std::string(c.rule, '\xCD'));
}

INSTANTIATE_TEST_SUITE_P(
    Headings, HeadingLinesTest,
    ::testing::Values(
        HeadingCase{"RuleAsLongAsTheText", "ab cd", kBold, true, 20, {"*ab cd*"}, 5},
        HeadingCase{"RuleNoLongerThanTheRoom", "aaaa bbbb cccc", kBold, true, 10, {"*aaaa bbbb*", "*cccc*"},
                    10},
        HeadingCase{"UnruledHasNoRule", "ab", kUnderline, false, 20, {"_ab_"}, 0},
        // The heading's own bold gives way to the underline of a lesser heading; italics stay.
        HeadingCase{"StyleInPlaceOfItsOwnBold", "*a* /b/", kUnderline, false, 20, {"_a /b/_"}, 0},
        HeadingCase{"UnderlineGivesWayToBold", "_a_ b", kBold, true, 20, {"*a b*"}, 3},
        HeadingCase{"TabOfCodeCountsEightInTheRule", "`a\tb`", kBold, true, 20, {"*a\tb*"}, 10},
        HeadingCase{"MarksKeptOffLineStarts", "aaaa [X11] b", kBold, false, 5, {"*aaaa [X11]*", "*b*"},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// Table lines with the frame drawn in ASCII ("+" corners and tees, "-" and "|") and the emphasis
// codes as "{" and "}".
std::string Sketch(const std::string& bytes) {
  std::string sketch;
  for (const char ch : bytes) {
    // Where char is signed, the frame bytes are negative and would match none of the case labels
    // below without this cast.
    const uint8_t b = static_cast<uint8_t>(ch);
    switch (b) {
      // All corners and tees become the same "+", so a sketch tells where the frame's lines meet,
      // not which piece stands there.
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
        // Emphasis codes take a place in the sketch but no column on the screen: "| {a} | {b} |"
        // is 13 characters under a frame of 9, and lines up once the four codes are left out.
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
  // Text columns only; the frame adds a blank on either side, so a width of 3 is drawn with five
  // dashes.
  std::vector<int> widths;
  std::vector<std::string> drawn;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

Table TableOf(const TableCase& c) {
  Table table;
  table.head_rows = c.head_rows;
  for (size_t r = 0; r < c.rows.size(); ++r) {
    TableRow row;
    // Rows are numbered from 1, as source lines are.
    row.source_line = static_cast<int>(r) + 1;
    // Rows may differ in length, and short ones are not filled up here: that is left to the
    // drawing, which the case with the missing cell relies on.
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

// Centring an odd rest puts the extra blank on the right: "ab" in 5 columns gets one before and
// two after. Rows whose cells all take one line have no rules between them, apart from the one
// under the head; a single wrapped cell brings rules between all rows. With no widths nothing is
// drawn, even if the table has cells.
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
  // Width wished for the whole table, frame included: cells of 3 and 2 and a frame of 7 just fit
  // 12.
  int fit;
  // The most the table may take when its longest words don't fit into `fit`.
  int widest;
  std::vector<int> widths;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class ColumnWidthsTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidthsTest, FitsTheColumnsAsTheirWordsAllow) {
  const WidthCase& c = GetParam();
  // Just the rows matter here; head rows, alignments, widths and drawing are left empty.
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

struct TableLayoutCase {
  const char* name;
  std::vector<std::vector<const char*>> rows;
  int margin;
  int indent;
  // Width of the whole table with its frame, not of the cells alone.
  int columns;
  // Set when the table is wider than even the pan allows; it is laid out all the same.
  bool too_wide;
};

void PrintTo(const TableLayoutCase& c, std::ostream* os) { *os << c.name; }

class LayOutTableTest : public ::testing::TestWithParam<TableLayoutCase> {};

TEST_P(LayOutTableTest, FitsTheRoomWhereItStandsOrThePan) {
  const TableLayoutCase& c = GetParam();
  const TableLayout layout = LayOutTable(TableOf({c.name, c.rows, 0, {}, {}, {}}), c.margin, c.indent);
  EXPECT_EQ(layout.columns, c.columns);
  EXPECT_EQ(layout.too_wide, c.too_wide);
  // Bytes equal columns only because these tables have no head row and no emphasis. A bold cell
  // would add codes that take no column, and this check would fail.
  for (const DrawnLine& line : layout.lines) EXPECT_EQ(line.bytes.size(), static_cast<size_t>(c.columns));
}

const char* const kLongWords = "aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd";  // 43 columns, words of 10
// The case below keeps the c_str() pointer, so the string has to live as long as the tests; a
// temporary would leave it dangling.
const std::string kWordOf100(100, 'w');

// A row of `count` cells of one character: a frame of 3 columns a cell and 1, and the cell.
std::vector<std::vector<const char*>> NarrowCells(size_t count) {
  return {std::vector<const char*>(count, "a")};
}

// Rooms follow from margin and indentation: 80 - 20 - 20 = 40, less a frame of 7, leaves 33
// columns for two cells. The word of 100 doesn't fit the 70 columns beside a margin of 10, but
// does fit the pan, so it stays whole at 100 + 4 = 104. Cells of one character can't shrink: 68 of
// them need 68 * 4 + 1 = 273, and a margin of 1 leaves 272, so the table is marked too wide.
INSTANTIATE_TEST_SUITE_P(
    Tables, LayOutTableTest,
    ::testing::Values(
        TableLayoutCase{"NoRows", {}, 0, 0, 0, false},
        TableLayoutCase{"AsWideAsItsCellsWhereTheyFit", {{kLongWords, "x"}}, 0, 0, 51, false},
        // The margin and the indentation leave 40 columns: the cells are wrapped into them.
        TableLayoutCase{"FittedToTheRoomBesideMarginAndIndent", {{kLongWords, "x"}}, 20, 20, 40, false},
        // Nothing is left beside them: fitted to 10 columns all the same.
        TableLayoutCase{"FittedToTenAtTheLeast", {{"aa bb", "c"}}, 60, 20, 10, false},
        TableLayoutCase{"PannedWhereAWordIsWiderThanTheRoom", {{kWordOf100.c_str()}}, 10, 0, 104, false},
        // 68 cells: 273 columns, as many as the reader shows at no margin.
        TableLayoutCase{"FillsThePan", NarrowCells(68), 0, 0, 273, false},
        TableLayoutCase{"AMarginTakesFromThePan", NarrowCells(68), 1, 0, 273, true},
        TableLayoutCase{"AnIndentTakesFromThePan", NarrowCells(68), 0, 4, 273, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
