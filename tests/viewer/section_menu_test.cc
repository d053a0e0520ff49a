/*
 * Checks the section menu by running it against an in-memory terminal and comparing the frames it
 * produced, cell by cell, with expected text and attributes. A shared fixture builds a book from a
 * small shape description, types a string of keys, and runs the menu until one of them closes it.
 * Tests then look at the frame recorded at the opening, the last frame before closing, or the grid
 * left afterwards, together with the view state. The placement arithmetic is also tested alone,
 * through a table of computed layouts. Opening the menu can change the stored titles, the style
 * and the chosen title, so a second opening on the same fixture starts from what the first one
 * left.
 */
#include "viewer/section_menu.h"

#include <gtest/gtest.h>

#include "tests/support/viewer_rig.h"

#include <string>
#include <string_view>
#include <vector>

#include "book/image_builder.h"
#include "book/line_decoder.h"
#include "console/memory_terminal.h"
#include "text/strings.h"
#include "tests/support/case_name.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using testing::RowText;

// Keys as xterm sends them.
constexpr std::string_view kUpKey = "\x1b[A", kDownKey = "\x1b[B", kRightKey = "\x1b[C", kLeftKey = "\x1b[D";
constexpr std::string_view kHomeKey = "\x1b[H", kEndKey = "\x1b[F";
// A lone Esc, decided at the end of the burst it ends.
constexpr std::string_view kEscKey = "\x1b";

// The blanks at both ends belong to the text. It is 67 characters long, and the fixed pieces of
// the bottom row around it are sized for that length, so a change here means changing those counts
// and the column ranges in the tests too.
constexpr std::string_view kHelp = " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";
constexpr uint8_t kVertical = 0xB3, kHorizontal = 0xC4, kBottomLeft = 0xC0, kBottomRight = 0xD9;

std::string TitleText(int i) { return "Title " + std::to_string(i); }
std::string FirstLineOf(int section) { return "Section " + std::to_string(section) + " first line"; }

// Tests fill this with designated initializers, which must follow the declaration order, so a new
// field has to be placed with that in mind. Setting colours to 0 asks for the monochrome case.
struct MenuBook {
  int titles = 16;
  int headings = 0;
  uint8_t style = 1;
  int rows = 25;
  int colours = 16;
  std::vector<std::string> long_titles = {};  // replace the first titles
};

// The menu over a book of `titles` sections of two lines each (section i starts at line 2i - 1),
// on an in-memory terminal, set up as the start-up leaves it.
class Menu : public testing::ViewerRig {
 public:
  // The width is fixed at 80 because the expected bars, frame and title columns are written for 80
  // columns; a test may vary the height and the colours.
  explicit Menu(const MenuBook& shape) : ViewerRig({80, shape.rows}, shape.colours) {
    ImageBuilder builder;
    builder.SetMenuStyle(shape.style);
    for (int h = 1; h <= shape.headings; ++h) builder.AddHeading("Heading " + std::to_string(h));
    for (int i = 1; i <= shape.titles; ++i) {
      const size_t k = static_cast<size_t>(i - 1);
      // Titles are numbered from 1 and the replacement list from 0. With five replacements,
      // section 5 takes entry 4 and section 6 falls back to "Title 6".
      builder.StartSection(k < shape.long_titles.size() ? shape.long_titles[k] : TitleText(i));
      builder.AddLine(FirstLineOf(i));
      builder.AddLine("Section " + std::to_string(i) + " second line");
    }
    ImageBuilder::Result result = builder.Build();
    // This is EXPECT rather than ASSERT because a fatal GoogleTest assertion returns from the
    // function, which a constructor does not allow.
    EXPECT_TRUE(result.ok) << result.error;
    image_ = result.image;
    // The height comes from the screen, not from the requested shape, since the two can differ:
    // the resize cases show a terminal of 10 rows giving a screen of 24.
    view_.ScreenRows = console_.screen().Rows();
    view_.VideoType = shape.colours == 0 ? 1 : 3;
    view_.LineCount = book_.LineCount();
    renderer_.SelectScheme(0);
    // Padding has to wait until the image is in place. It settles the common title width that the
    // expected titles are later built from.
    book_.PadMenuTitles();
  }

  // Opens the menu with these keys typed; remembers where this opening's frames begin and how the
  // menu was left. False when it was left with Q.
  bool Open(std::string_view keys) {
    // The keys are queued before the menu runs, and control comes back only when it closes, so the
    // string has to end with a key that closes it: Esc, Enter or Q.
    terminal_.Type(keys);
    return OpenTyped();
  }
  // Runs the menu on input that is already queued. Tests use it directly when something other than
  // keys, such as a resize, must sit between two keys.
  bool OpenTyped() {
    // The history keeps growing over several openings, so its size before this one is the index of
    // the first frame this opening will add.
    first_frame_ = terminal_.history().size();
    exit_ = menu_.Open();
    return exit_ != MenuExit::Quit;
  }
  // The menu as the user first saw it at the last opening.
  const Frame& Opening() const { return terminal_.history().at(first_frame_); }
  // The menu as the user saw it while the key that closed it was awaited.
  const Frame& Last() const { return terminal_.history().back(); }
  // The screen grid now (after the menu closed: the page).
  const Frame& Grid() { return console_.screen().frame(); }
  // Uses the book's title width at the moment of the call, so the result can differ before and
  // after an opening that narrows the titles. With a width of 8, title 1 becomes "Title 1" and one
  // blank; resize would also cut a title that is too long.
  std::string Padded(int i) const {
    std::string title = TitleText(i);
    title.resize(book_.MenuTitleWidth(), ' ');
    return title;
  }

  // Being a member of the derived class, this is constructed after the rig's own members but
  // before the constructor body assigns the image, so the book has its sections only by the time
  // the menu is opened.
  SectionMenu menu_{desk_, book_};
  MenuExit exit_ = MenuExit::Quit;  // how the menu was left at the last opening

 private:
  size_t first_frame_ = 0;
};

// The characters of every cell drawn in `attr`, row after row.
std::string TextIn(const Frame& frame, uint8_t attr) {
  // Cells are joined without any separator between rows. Comparing the result with a single padded
  // title therefore also proves that no other cell has the attribute, since one more highlighted
  // cell would lengthen the string.
  std::string text;
  for (const Cell& cell : frame.cells) {
    if (cell.attr == attr) text.push_back(static_cast<char>(cell.ch));
  }
  return text;
}

// Counts matches within single rows, so text broken over two rows is not found. The search resumes
// one character after a match, which means overlapping matches count separately.
int Occurrences(const Frame& frame, std::string_view text) {
  int count = 0;
  for (int y = 1; y <= frame.rows; ++y) {
    const std::string row = RowText(frame, y);
    for (size_t at = row.find(text); at != std::string::npos; at = row.find(text, at + 1)) ++count;
  }
  return count;
}

// The pieces add up to 80: a ramp of 20 columns, 41 columns of the middle character in columns 21
// to 61, and a ramp of 19. The right ramp is one column shorter because its outermost run is 10
// rather than 11.
std::string BarRow(uint8_t middle) {
  return RepeatChar(0xB0, 11) + RepeatChar(0xB1, 5) + RepeatChar(0xB2, 3) + RepeatChar(0xDB, 1) +
         RepeatChar(middle, 41) + RepeatChar(0xDB, 1) + RepeatChar(0xB2, 3) + RepeatChar(0xB1, 5) +
         RepeatChar(0xB0, 10);
}

// The bottom row: the frame with the help text over it from column 7.
std::string HelpRow() {
  // The widths are 1 + 5 + 67 + 6 + 1 = 80, which puts the help text in columns 7 to 73.
  return RepeatChar(kBottomLeft, 1) + RepeatChar(kHorizontal, 5) + std::string(kHelp) +
         RepeatChar(kHorizontal, 6) + RepeatChar(kBottomRight, 1);
}

// --- Layout ------------------------------------------------------------------------------------

struct LayoutCase {
  // The base row is the one just above the first title, so title i of the first column stands on
  // base_row + i. The split is the last title of the first of two columns; c1 and c2 are the last
  // titles of the first and second of three. Values that do not apply to a case are written as 0.
  int n, w, rows;
  int columns;
  int first[3];
  int base_row;
  int split, c1, c2;
  int width;
};

// Also serves as the test name, so it may hold only letters, digits and underscores, and two cases
// with the same three inputs would clash.
std::string NameOf(const LayoutCase& c) {
  return std::to_string(c.n) + "_titles_of_" + std::to_string(c.w) + "_on_" + std::to_string(c.rows) +
         "_rows";
}
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << NameOf(c); }

class MenuLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MenuLayoutTest, ColumnsRowsAndSplits) {
  const LayoutCase& c = GetParam();
  const MenuLayout layout = ComputeMenuLayout(c.n, c.w, c.rows);
  EXPECT_EQ(layout.columns, c.columns);
  for (int k = 0; k < c.columns; ++k) EXPECT_EQ(layout.first_column[k], c.first[k]) << "column " << k + 1;
  EXPECT_EQ(layout.base_row, c.base_row);
  // Only the split values that belong to the column count are compared; the zeros in the table for
  // the others are placeholders, not expectations.
  if (c.columns == 2) {
    EXPECT_EQ(layout.split, c.split);
  } else if (c.columns == 3) {
    EXPECT_EQ(layout.c1, c.c1);
    EXPECT_EQ(layout.c2, c.c2);
  }
  EXPECT_EQ(layout.width, c.width);
}

// The cases sit on both sides of each change: 16 titles still make one column, 17 make two, 32
// still two and 33 three. Titles left over after an even division go to the leftmost columns: 34
// gives 12, 11 and 11, and 35 gives 12, 12 and 11. Columns are centred on the padded width, so a
// single column of width 10 starts at 36 and one of width 40 at 21.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MenuLayoutTest,
    ::testing::Values(
        // One column.
        LayoutCase{2, 10, 25, 1, {36}, 12, 0, 0, 0, 10},      // rows 13..14
        LayoutCase{8, 10, 25, 1, {36}, 9, 0, 0, 0, 10},       // rows 10..17
        LayoutCase{9, 10, 25, 1, {36}, 10, 0, 0, 0, 10},      // rows 11..19
        LayoutCase{16, 11, 25, 1, {36}, 7, 0, 0, 0, 11},      // rows 8..23
        LayoutCase{16, 40, 24, 1, {21}, 7, 0, 0, 0, 40},      // fits 24 rows as it is
        // Two columns: the first holds the larger half.
        LayoutCase{17, 10, 25, 2, {16, 56}, 10, 9, 0, 0, 10},  // rows 11..19
        LayoutCase{30, 10, 25, 2, {16, 56}, 7, 15, 0, 0, 10},  // rows 8..22
        LayoutCase{31, 10, 25, 2, {16, 56}, 7, 16, 0, 0, 10},  // rows 8..23
        LayoutCase{32, 40, 25, 2, {1, 41}, 7, 16, 0, 0, 40},   // rows 8..23, the widest titles
        // Three columns.
        LayoutCase{33, 10, 25, 3, {12, 36, 60}, 9, 0, 11, 22, 10},  // rows 10..20
        LayoutCase{34, 10, 25, 3, {12, 36, 60}, 8, 0, 12, 23, 10},
        LayoutCase{35, 10, 25, 3, {12, 36, 60}, 8, 0, 12, 24, 10},
        LayoutCase{56, 10, 25, 3, {12, 36, 60}, 5, 0, 19, 38, 10},  // rows 6..24
        LayoutCase{56, 10, 50, 3, {12, 36, 60}, 5, 0, 19, 38, 10},  // a tall screen keeps the rows
        LayoutCase{33, 30, 25, 3, {6, 30, 54}, 9, 0, 11, 22, 22},   // width cut to 22
        LayoutCase{33, 23, 25, 3, {6, 30, 54}, 9, 0, 11, 22, 22},
        LayoutCase{33, 22, 25, 3, {6, 30, 54}, 9, 0, 11, 22, 22},
        // 24 rows: only the layouts that reach row 24 move up, to end on row 23.
        LayoutCase{56, 10, 24, 3, {12, 36, 60}, 4, 0, 19, 38, 10},  // rows 5..23
        LayoutCase{55, 10, 24, 3, {12, 36, 60}, 4, 0, 19, 37, 10},
        LayoutCase{54, 10, 24, 3, {12, 36, 60}, 5, 0, 18, 36, 10}),
    [](const auto& info) { return NameOf(info.param); });

// Goes through the title counts one by one, because the longest column, and with it the base row,
// changes within each column count and not just where a column is added.
TEST(MenuLayoutRows, EveryLayoutOn24RowsKeepsTheBottomRowFree) {
  for (int n = 2; n <= 56; ++n) {
    Menu menu({.titles = n, .headings = 3, .rows = 24});
    ASSERT_TRUE(menu.Open(kEscKey));
    EXPECT_EQ(RowText(menu.Opening(), 24), HelpRow()) << n << " titles";
    // Each title shows whole: none is off the screen or drawn over by another.
    for (int i = 1; i <= n; ++i) EXPECT_EQ(Occurrences(menu.Opening(), menu.Padded(i)), 1) << n << " titles";
  }
}

struct PlaceCase {
  int n, title, column, row;
};

std::string NameOf(const PlaceCase& c) {
  return "title_" + std::to_string(c.title) + "_of_" + std::to_string(c.n) + "_at_" +
         std::to_string(c.column) + "_" + std::to_string(c.row);
}
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << NameOf(c); }

class MenuPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(MenuPlaceTest, TitleStandsAtItsColumnAndRow) {
  const PlaceCase& c = GetParam();
  Menu menu({.titles = c.n});
  ASSERT_TRUE(menu.Open(kEscKey));
  const std::string title = menu.Padded(c.title);
  // The column range is inclusive at both ends, hence the - 1. For title 10 of 17, the first in
  // its column, the 8 characters are read from columns 57 to 64 on row 11.
  EXPECT_EQ(RowText(menu.Opening(), c.row, c.column, c.column + static_cast<int>(title.size()) - 1), title);
}

// Titles "Title 1".."Title N" are 7 or 8 characters wide.
INSTANTIATE_TEST_SUITE_P(Places, MenuPlaceTest,
                         ::testing::Values(PlaceCase{2, 1, 38, 13}, PlaceCase{2, 2, 38, 14},
                                           PlaceCase{8, 8, 38, 17}, PlaceCase{16, 1, 37, 8},
                                           PlaceCase{16, 16, 37, 23}, PlaceCase{17, 9, 17, 19},
                                           PlaceCase{17, 10, 57, 11}, PlaceCase{17, 17, 57, 18},
                                           PlaceCase{32, 32, 57, 23}, PlaceCase{33, 1, 13, 10},
                                           PlaceCase{33, 12, 37, 10}, PlaceCase{33, 33, 61, 20},
                                           PlaceCase{56, 19, 13, 24}, PlaceCase{56, 39, 61, 6},
                                           PlaceCase{56, 56, 61, 23}),
                         [](const auto& info) { return NameOf(info.param); });

// Three headings put the upper bar on row 1, the headings on rows 2 to 4 and the lower bar on row
// 5. Sixteen titles still form one column, with base row 7 and width 8, so they fill columns 37 to
// 44.
TEST(MenuScreen, ThreeHeadingsSixteenTitles) {
  Menu menu({.titles = 16, .headings = 3});
  ASSERT_TRUE(menu.Open(kEscKey));
  const Frame& f = menu.Opening();
  EXPECT_EQ(RowText(f, 1), BarRow(0xDF));
  for (int row = 2; row <= 4; ++row) {
    std::string expected = BarRow(' ');
    // The string index 35 is column 36, and "Heading 1" has 9 characters, so the replacement keeps
    // the row at 80 and covers the same columns, 36 to 44, as the attribute check below.
    expected.replace(35, 9, "Heading " + std::to_string(row - 1));  // centred from column 36
    EXPECT_EQ(RowText(f, row), expected) << "row " << row;
    for (int x = 1; x <= 80; ++x) {
      EXPECT_EQ(f.at(x, row).attr, x >= 36 && x <= 44 ? 0x1E : 0x1F) << "row " << row << " column " << x;
    }
  }
  EXPECT_EQ(RowText(f, 5), BarRow(0xDC));
  EXPECT_TRUE(testing::RowHasAttr(f, 1, 0x1F));
  EXPECT_TRUE(testing::RowHasAttr(f, 5, 0x1F));
  // Below the bars the frame's sides, the titles on rows 8..23, nothing else.
  for (int row = 6; row <= 24; ++row) {
    EXPECT_EQ(f.at(1, row).ch, kVertical) << "row " << row;
    EXPECT_EQ(f.at(80, row).ch, kVertical) << "row " << row;
  }
  EXPECT_EQ(RowText(f, 7, 2, 79), std::string(78, ' '));
  EXPECT_EQ(RowText(f, 24, 2, 79), std::string(78, ' '));
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(RowText(f, 7 + i, 37, 44), menu.Padded(i));
  EXPECT_EQ(RowText(f, 25), HelpRow());
  EXPECT_EQ(RowText(f, 25, 7, 7 + 66), kHelp);
  EXPECT_FALSE(f.cursor_visible);
}

TEST(MenuScreen, NoHeadingsLeaveTheFrameAtTheTop) {
  Menu menu({.titles = 4});
  ASSERT_TRUE(menu.Open(kEscKey));
  EXPECT_EQ(RowText(menu.Opening(), 1), RepeatChar(0xDA, 1) + RepeatChar(kHorizontal, 78) + RepeatChar(0xBF, 1));
}

TEST(MenuScreen, ThreeColumnsCutLongTitlesTo22ForGood) {
  const std::string long_title = "Chapter five has a rather long title";  // 36 characters
  // Thirty-four titles force three columns, whose starts are 24 apart; a width of 22 leaves two
  // blanks between neighbours.
  Menu menu({.titles = 34, .long_titles = {"Title 1", "Title 2", "Title 3", "Title 4", long_title}});
  ASSERT_TRUE(menu.Open(kEscKey));
  EXPECT_EQ(menu.book_.MenuTitleWidth(), 22);
  // The cut shows in the image itself, not just on the screen. Padded must be called after the
  // opening here, since before it the common width was still that of the long title.
  EXPECT_EQ(menu.image_.MenuTitle(5), long_title.substr(0, 22));
  EXPECT_EQ(menu.image_.MenuTitle(1), menu.Padded(1));
  EXPECT_EQ(menu.Padded(1).size(), 22u);
  // Columns at 6, 30 and 54; c1 = 12, c2 = 23, rows from 9.
  const Frame& f = menu.Opening();
  // Base row 8 puts title 5 on row 13. Titles 13 and 24 follow c1 = 12 and c2 = 23, so they head
  // the second and third columns on row 9.
  EXPECT_EQ(RowText(f, 9, 6, 27), menu.Padded(1));
  EXPECT_EQ(RowText(f, 13, 6, 27), long_title.substr(0, 22));
  EXPECT_EQ(RowText(f, 13, 28, 29), "  ");
  EXPECT_EQ(RowText(f, 9, 30, 51), menu.Padded(13));
  EXPECT_EQ(RowText(f, 9, 54, 75), menu.Padded(24));

  // The second opening starts from titles that are already cut, and must neither restore nor
  // shorten them further.
  ASSERT_TRUE(menu.Open(kEscKey));
  EXPECT_EQ(RowText(menu.Opening(), 13, 6, 29), long_title.substr(0, 22) + "  ");
  EXPECT_EQ(menu.book_.MenuTitleWidth(), 22);
}

TEST(MenuScreen, TwoColumnsKeepLongTitles) {
  const std::string long_title = "Chapter five has a rather long title";
  // Twenty titles make two columns, which have room for widths up to 40, so the 36-character title
  // must stay whole both in the image and on the screen.
  Menu menu({.titles = 20, .long_titles = {"Title 1", "Title 2", "Title 3", "Title 4", long_title}});
  ASSERT_TRUE(menu.Open(kEscKey));
  EXPECT_EQ(menu.image_.MenuTitle(5), long_title);
  EXPECT_EQ(RowText(menu.Opening(), 9 + 5, 3, 38), long_title);  // L = 10, B = 9, column 21 - 18
}

// --- Keys --------------------------------------------------------------------------------------

struct MoveCase {
  const char* name;
  int n;
  int start;
  std::string keys;
  int expected;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MenuMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MenuMoveTest, HighlightMoves) {
  const MoveCase& c = GetParam();
  Menu menu({.titles = c.n});
  // The menu starts its highlight from the view's choice, numbered from 1, so setting it before
  // opening gives the starting title without typing moves.
  menu.view_.MenuChoice = static_cast<uint8_t>(c.start);
  // The Esc is appended last because the same byte followed by more input could be read as the
  // start of a key sequence. It closes the menu without disturbing the choice the earlier keys
  // made.
  ASSERT_TRUE(menu.Open(c.keys + std::string(kEscKey)));
  EXPECT_EQ(menu.view_.MenuChoice, c.expected);
  // Exactly one title is highlighted, the chosen one.
  EXPECT_EQ(TextIn(menu.Last(), 0x30), menu.Padded(c.expected));
}

std::string Keys(std::initializer_list<std::string_view> keys) {
  std::string all;
  for (std::string_view k : keys) all += k;
  return all;
}

// Left and right keep the row and wrap round the columns. Of 17 titles, split at 9, title 3 goes
// to 3 + 9 = 12, while 9 would reach 18 and is held at 17. Of 34, with c1 = 12 and c2 = 23, left
// from 12 aims at 23 + 12 = 35 and ends on 34. Right from 12 gives 12 + 12 = 24, which is already
// the third column, since the second has just 11 rows.
INSTANTIATE_TEST_SUITE_P(
    Moves, MenuMoveTest,
    ::testing::Values(
        MoveCase{"UpFromFirstToLast", 8, 1, Keys({kUpKey}), 8},
        MoveCase{"DownFromLastToFirst", 8, 8, Keys({kDownKey}), 1},
        MoveCase{"UpAndDown", 34, 5, Keys({kUpKey, kUpKey, kDownKey}), 4},
        MoveCase{"Home", 34, 20, Keys({kHomeKey}), 1},
        MoveCase{"End", 17, 2, Keys({kEndKey}), 17},
        MoveCase{"OneColumnLeft", 8, 5, Keys({kLeftKey}), 5},
        MoveCase{"OneColumnRight", 8, 5, Keys({kRightKey}), 5},
        MoveCase{"TwoLeftFromFirstColumn", 17, 3, Keys({kLeftKey}), 12},
        MoveCase{"TwoRightFromFirstColumn", 17, 3, Keys({kRightKey}), 12},
        MoveCase{"TwoLeftPastTheShortColumn", 17, 9, Keys({kLeftKey}), 17},
        MoveCase{"TwoRightPastTheShortColumn", 17, 9, Keys({kRightKey}), 17},
        MoveCase{"TwoLeftFromSecondColumn", 17, 12, Keys({kLeftKey}), 3},
        MoveCase{"TwoRightFromSecondColumn", 17, 12, Keys({kRightKey}), 3},
        MoveCase{"TwoLeftEvenCount", 32, 16, Keys({kLeftKey}), 32},
        MoveCase{"ThreeRightFromFirstRow12", 34, 12, Keys({kRightKey}), 24},
        MoveCase{"ThreeLeftFromFirst", 34, 1, Keys({kLeftKey}), 24},
        MoveCase{"ThreeLeftFromFirstCut", 34, 12, Keys({kLeftKey}), 34},
        MoveCase{"ThreeRightFromSecondCut", 34, 23, Keys({kRightKey}), 34},
        MoveCase{"ThreeLeftFromThird", 34, 30, Keys({kLeftKey}), 19},
        MoveCase{"ThreeLeftFromSecond", 34, 15, Keys({kLeftKey}), 3},
        MoveCase{"ThreeRightFromFirst", 34, 5, Keys({kRightKey}), 17},
        MoveCase{"ThreeRightFromSecond", 34, 15, Keys({kRightKey}), 26},
        MoveCase{"ThreeRightFromThird", 34, 30, Keys({kRightKey}), 7},
        MoveCase{"ThreeRightRoundTrip", 33, 4, Keys({kRightKey, kRightKey, kRightKey}), 4},
        MoveCase{"ThreeRightFromSecond56", 56, 38, Keys({kRightKey}), 56},
        MoveCase{"ThreeLeftFromThird56", 56, 56, Keys({kLeftKey}), 37},
        // Extended codes are upper-cased, so these keys act as the arrows, Home and End.
        MoveCase{"AltF1IsUp", 34, 5, "\x1b[1;3P", 4},
        MoveCase{"AltF9IsDown", 34, 5, "\x1b[20;3~", 6},
        MoveCase{"AltF4IsLeft", 34, 5, "\x1b[1;3S", 28},
        MoveCase{"AltF6IsRight", 34, 5, "\x1b[17;3~", 17},
        MoveCase{"AltF8IsEnd", 34, 5, "\x1b[19;3~", 34},
        MoveCase{"CtrlF10IsHome", 34, 5, "\x1b[21;5~", 1},
        // Keys without a meaning here change nothing and do not close the menu.
        MoveCase{"PlainLetter", 34, 5, "x", 5},
        MoveCase{"PageDown", 34, 5, "\x1b[6~", 5},
        MoveCase{"F1", 34, 5, "\x1bOP", 5},
        MoveCase{"Tab", 34, 5, "\t", 5}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(MenuKeys, EscKeepsTheViewAndTheHighlightForNextTime) {
  Menu menu({.titles = 8});
  menu.view_.TopLine = 2;
  ASSERT_TRUE(menu.Open(Keys({kDownKey, kDownKey, kEscKey})));
  EXPECT_EQ(menu.exit_, MenuExit::Cancelled);
  EXPECT_EQ(menu.view_.TopLine, 2);
  EXPECT_EQ(menu.view_.MenuChoice, 3);
  // The page is back, from the line it showed before.
  EXPECT_EQ(RowText(menu.Grid(), 2, 1, 21), "Section 1 second line");
  EXPECT_EQ(Occurrences(menu.Grid(), "Select with arrow keys"), 0);

  ASSERT_TRUE(menu.Open(kEscKey));
  EXPECT_EQ(TextIn(menu.Opening(), 0x30), menu.Padded(3));
}

TEST(MenuKeys, EnterGoesToTheStartOfTheChosenSection) {
  Menu menu({.titles = 8});
  // The pan must survive the jump. Section 3 starts at 2 * 3 - 1 = 5, and with an offset of 3 the
  // cell in column 2 shows character 5 of that line, which is why the expected text drops its
  // first four characters.
  menu.view_.ColumnOffset = 3;
  ASSERT_TRUE(menu.Open(Keys({kDownKey, kDownKey, "\r"})));
  EXPECT_EQ(menu.exit_, MenuExit::Chosen);
  EXPECT_EQ(menu.view_.TopLine, menu.image_.SectionStart(3));
  EXPECT_EQ(menu.view_.TopLine, 5);
  EXPECT_EQ(menu.view_.ColumnOffset, 3);
  EXPECT_EQ(RowText(menu.Grid(), 2, 2, 17), FirstLineOf(3).substr(4));  // after the « marker
  EXPECT_EQ(Occurrences(menu.Grid(), "Select with arrow keys"), 0);
}

TEST(MenuKeys, EnterOnAStartOutsideTheBookStaysInsideIt) {
  Menu menu({.titles = 4});
  menu.image_.SetWord(header::kSectionTable + 2 * 3, 0);       // section 3 starts at line 0
  menu.image_.SetWord(header::kSectionTable + 2 * 4, 60000);   // section 4 past the last line
  menu.view_.MenuChoice = 3;
  ASSERT_TRUE(menu.Open("\r"));
  EXPECT_EQ(menu.view_.TopLine, 1);
  menu.view_.MenuChoice = 4;
  ASSERT_TRUE(menu.Open("\r"));
  EXPECT_EQ(menu.view_.TopLine, menu.book_.LineCount());
}

class MenuQuitTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuQuitTest, QuitLeavesTheMenuOnTheScreen) {
  Menu menu({.titles = 8});
  menu.view_.TopLine = 2;
  // The Down before the quit key moves the highlight to title 2, so the checks below show that the
  // grid holds the menu as last drawn, not a redrawn page and not the opening frame.
  EXPECT_FALSE(menu.Open(Keys({kDownKey, GetParam()})));
  EXPECT_EQ(menu.view_.TopLine, 2);
  EXPECT_EQ(RowText(menu.Grid(), 25), HelpRow());
  EXPECT_EQ(TextIn(menu.Grid(), 0x30), menu.Padded(2));
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuQuitTest, ::testing::Values("Q", "q"),
                         [](const auto& info) { return testing::CaseName(info.param); });

// --- Colours -----------------------------------------------------------------------------------

struct ColourCase {
  // The four attributes are those expected on the screen, the chosen title, the bars and the
  // heading. The last field is the style number found in the image afterwards, which differs from
  // the one given when the menu replaces it.
  const char* name;
  int colours;
  uint8_t style;
  uint8_t screen, highlight, bar, heading;
  uint8_t style_after;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class MenuColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(MenuColourTest, ColoursByScreenAndStyle) {
  const ColourCase& c = GetParam();
  Menu menu({.titles = 16, .headings = 1, .style = c.style, .colours = c.colours});
  // Moving down once exposes both states of a title: the first must go back to the screen
  // attribute and the second take the highlight. With one heading, the bars are on rows 1 and 3.
  ASSERT_TRUE(menu.Open(Keys({kDownKey, kEscKey})));
  const Frame& f = menu.Last();
  EXPECT_TRUE(testing::RowHasAttr(f, 1, c.bar));                     // upper bar
  EXPECT_EQ(f.at(1, 2).attr, c.bar);                                 // heading row's ramp
  EXPECT_EQ(RowText(f, 2, 36, 44), "Heading 1");
  EXPECT_TRUE(testing::RowHasAttr(f, 2, c.heading, 36, 44));
  EXPECT_TRUE(testing::RowHasAttr(f, 3, c.bar));                     // lower bar
  EXPECT_TRUE(testing::RowHasAttr(f, 5, c.screen));                  // filled, framed
  EXPECT_TRUE(testing::RowHasAttr(f, 8, c.screen));                  // title 1, no longer chosen
  EXPECT_TRUE(testing::RowHasAttr(f, 9, c.highlight, 37, 44));       // title 2
  EXPECT_TRUE(testing::RowHasAttr(f, 25, c.screen));                 // frame and help
  EXPECT_EQ(menu.console_.screen().TextAttr(), c.screen);
  EXPECT_EQ(menu.image_.MenuStyle(), c.style_after);
  EXPECT_EQ(f.bright_backgrounds, c.colours > 0);
}

// Styles 0 and 9 are drawn as style 1 in colour, and 1 is written back to the image. In monochrome
// the attributes are the same for styles 2 and 9, and the stored 9 is left alone.
INSTANTIATE_TEST_SUITE_P(
    Styles, MenuColourTest,
    ::testing::Values(ColourCase{"Style0IsStyle1", 16, 0, 0x1F, 0x30, 0x1F, 0x1E, 1},
                      ColourCase{"Style1", 16, 1, 0x1F, 0x30, 0x1F, 0x1E, 1},
                      ColourCase{"Style2", 16, 2, 0x07, 0x30, 0x07, 0x0E, 2},
                      ColourCase{"Style3", 16, 3, 0x4F, 0x70, 0x4F, 0x4E, 3},
                      ColourCase{"Style9IsStyle1", 16, 9, 0x1F, 0x30, 0x1F, 0x1E, 1},
                      ColourCase{"EightColours", 8, 3, 0x4F, 0x70, 0x4F, 0x4E, 3},
                      ColourCase{"MonochromeStyle2", 0, 2, 0x0F, 0x70, 0x07, 0x0E, 2},
                      ColourCase{"MonochromeStyle9Kept", 0, 9, 0x0F, 0x70, 0x07, 0x0E, 9}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// --- Size ----------------------------------------------------------------------------------------

TEST(MenuSize, TwentyFourRowsKeepFiftySixTitlesOffTheBottomRow) {
  // On 24 rows the longest column, 19 titles, has base row 4 and ends on row 23. The price is that
  // title 1 lands on row 5, where three headings put the lower bar; titles are therefore drawn
  // over the bars. Title 56 is the 18th of its column, on row 22.
  Menu menu({.titles = 56, .headings = 3, .rows = 24});
  ASSERT_TRUE(menu.Open(kEscKey));
  const Frame& f = menu.Opening();
  EXPECT_EQ(RowText(f, 24), HelpRow());
  EXPECT_EQ(RowText(f, 5, 13, 20), menu.Padded(1));  // over the lower bar
  EXPECT_EQ(RowText(f, 23, 13, 20), menu.Padded(19));
  EXPECT_EQ(RowText(f, 22, 61, 68), menu.Padded(56));
  EXPECT_EQ(RowText(f, 4, 1, 20), BarRow(' ').substr(0, 20));
}

// The terminal's height and the screen's are kept apart because a terminal of 10 rows still gets a
// screen of 24. Title 19 is on row 5 + 19 = 24 when there is room below it, and on 4 + 19 = 23 on
// a 24-row screen.
struct ResizeCase {
  int terminal_rows;
  int screen_rows;
  int title_19_row;  // the last row of the first column
};

std::string NameOf(const ResizeCase& c) { return "terminal_of_" + std::to_string(c.terminal_rows) + "_rows"; }
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << NameOf(c); }

class MenuResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(MenuResizeTest, RedrawsAtTheNewSize) {
  const ResizeCase& c = GetParam();
  Menu menu({.titles = 56, .headings = 3});
  menu.terminal_.Type(kDownKey);
  // The resize is queued between the two keys, so it reaches the menu while it is open. The Down
  // comes first, which lets the test check that the highlight on title 2 survives the redraw.
  menu.terminal_.ResizeTo({80, c.terminal_rows});
  menu.terminal_.Type(kEscKey);
  // Taken before the menu runs, so that the later comparison covers invalidations made during this
  // opening and not those from setting up the terminal.
  const int invalidations = menu.terminal_.invalidations();
  ASSERT_TRUE(menu.OpenTyped());

  const Frame& f = menu.Last();  // while the Esc was awaited
  EXPECT_EQ(f.rows, c.screen_rows);
  EXPECT_EQ(menu.view_.ScreenRows, c.screen_rows);
  EXPECT_GT(menu.terminal_.invalidations(), invalidations);
  EXPECT_EQ(RowText(f, c.screen_rows), HelpRow());
  EXPECT_EQ(RowText(f, 1), BarRow(0xDF));
  EXPECT_EQ(RowText(f, c.title_19_row, 13, 20), menu.Padded(19));
  EXPECT_EQ(TextIn(f, 0x30), menu.Padded(2));
  // The right side of the frame must reach down to the row above the help text, which shows that
  // the frame was rebuilt for the new height and not just moved.
  for (int row = 6; row < c.screen_rows; ++row) EXPECT_EQ(f.at(80, row).ch, kVertical) << "row " << row;

  // The page comes back at the new size too.
  EXPECT_EQ(menu.Grid().rows, c.screen_rows);
  // The page's bar attribute on the new last row shows that the page was also laid out for the new
  // height after the menu closed.
  EXPECT_TRUE(testing::RowHasAttr(menu.Grid(), c.screen_rows, menu.view_.BarAttr, 1, 3));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuResizeTest,
                         ::testing::Values(ResizeCase{30, 30, 24}, ResizeCase{24, 24, 23},
                                           ResizeCase{10, 24, 23}, ResizeCase{43, 43, 24}),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace quire
