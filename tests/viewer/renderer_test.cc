/*
 * Checks what the renderer leaves in the cells of an 80-column screen: text rows, clip markers,
 * colours and the two bars. A test fills an ImageBuilder, the fixture puts the built image under
 * its book and copies line count, margin and colours into the shared view state, and then the
 * renderer draws. Building therefore has to come before drawing, while a test's own changes to
 * TopLine, ColumnOffset or the scheme come after the build and before the draw. Results are read
 * back from the screen's frame as text or attributes, with rows and columns counted from 1.
 */
#include "viewer/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "book/image_builder.h"
#include "text/strings.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using testing::RowAttrs;
using testing::RowHasAttr;
using testing::RowText;

// The alphabet repeats every 26 letters, so a cell's letter tells its place in the line: column 78
// shows 'z', 79 'a' and 80 'b'.
std::string Letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// A renderer over a book built for the test, on a 25-row screen.
class RendererTest : public ::testing::Test {
 protected:
  // The image is assigned into the object that book_ was constructed on, so the line count and
  // margin must be read after that. A failed ASSERT_TRUE returns from this function only; the
  // calling test goes on with the old image.
  void Build(ImageBuilder& builder) {
    ImageBuilder::Result result = builder.Build();
    ASSERT_TRUE(result.ok) << result.error;
    image_ = result.image;
    view_.LineCount = book_.LineCount();
    view_.MarginString = RepeatChar(' ', image_.MarginWidth());
    renderer_.SelectScheme(image_.SchemeNumber());
    book_.PadMenuTitles();
  }
  // For tests that need only lines and a margin. Those that want sections, packed text, a title or
  // options fill their own builder and call Build.
  void BuildLines(const std::vector<std::string>& lines, uint8_t margin = 0) {
    ImageBuilder builder;
    builder.SetMarginWidth(margin);
    for (const std::string& line : lines) builder.AddLine(line);
    Build(builder);
  }
  const Frame& frame() const { return screen_.frame(); }

  // Members are constructed in the order declared, and each later one here may take an earlier
  // one: the book needs the image, the decoder the book, the renderer all the rest. Keep this
  // order.
  BookImage image_;
  Book book_{image_};
  LineDecoder decoder_{book_};
  Screen screen_{25};
  ViewState view_;
  Renderer renderer_{screen_, book_, decoder_, view_};
};

// With a margin of 2, "abc" stands in columns 3 to 5, which leaves columns 6 to 80, 75 cells, to
// be blanked.
TEST_F(RendererTest, MarginPutsBlanksBeforeThePlainText) {
  BuildLines({"abc"}, 2);
  renderer_.DrawRow(1, 2);
  EXPECT_EQ(RowText(frame(), 2, 1, 6), "  abc ");
  EXPECT_TRUE(RowHasAttr(frame(), 2, view_.TextAttr));
  EXPECT_EQ(RowText(frame(), 2, 6), RepeatChar(' ', 75));
}

struct WidthCase {
  int letters;
  std::string expected_tail;  // columns 78..80
};

// Serves as both the test name suffix and the printed value. GoogleTest accepts only letters,
// digits and underscores in the suffix, and it must be unique within the suite.
std::string NameOf(const WidthCase& c) { return std::to_string(c.letters) + "_letters"; }
void PrintTo(const WidthCase& c, std::ostream* os) { *os << NameOf(c); }

class RowWidthTest : public RendererTest, public ::testing::WithParamInterface<WidthCase> {};

// The marker replaces the letter in column 80 once at least two bytes lie beyond it. With 81
// letters the last is left out and column 80 keeps its 'b'.
TEST_P(RowWidthTest, LongRowsAreClippedWithTheRightMarkerOnlyWhenMoreFollows) {
  BuildLines({Letters(GetParam().letters)});
  renderer_.DrawRow(1, 2);
  EXPECT_EQ(RowText(frame(), 2, 78, 80), GetParam().expected_tail);
  EXPECT_EQ(RowText(frame(), 2, 1, 3), "abc");
}

INSTANTIATE_TEST_SUITE_P(Widths, RowWidthTest,
                         ::testing::Values(WidthCase{80, "zab"},        // fills the row exactly
                                           WidthCase{81, "zab"},        // the 81st is the last byte
                                           WidthCase{82, "za\xAF"},     // more follows: marker
                                           WidthCase{100, "za\xAF"}),
                         [](const auto& info) { return NameOf(info.param); });

// With an offset of 8, column c stands for letter c + 8. Letters 9 and 88 belong in columns 1 and
// 80, where the markers cover them.
TEST_F(RendererTest, PanningShowsBothMarkers) {
  BuildLines({Letters(100)});
  view_.ColumnOffset = 8;
  renderer_.DrawRow(1, 2);
  EXPECT_EQ(frame().at(1, 2).ch, 0xAE);
  EXPECT_EQ(RowText(frame(), 2, 2, 79), Letters(87).substr(9));  // letters 10 to 87
  EXPECT_EQ(frame().at(80, 2).ch, 0xAF);
}

TEST_F(RendererTest, LineShorterThanThePanIsBlankWithTheLeftMarker) {
  BuildLines({"abc"});
  view_.ColumnOffset = 8;
  renderer_.DrawRow(1, 2);
  EXPECT_EQ(RowText(frame(), 2), "\xAE" + RepeatChar(' ', 79));
  renderer_.DrawRow(2, 3);  // beyond LineCount: no marker
  EXPECT_EQ(RowText(frame(), 3), RepeatChar(' ', 80));
}

TEST_F(RendererTest, TabsFillToTheRowEnd) {
  BuildLines({Letters(74) + "\tx", Letters(72) + "\t"});
  // The 160 characters are two rows' worth, so a column that the tab passed over without writing a
  // blank would show '#'.
  screen_.PutString(1, 2, 0x4F, RepeatChar('#', 160));
  renderer_.DrawRow(1, 2);
  renderer_.DrawRow(2, 3);
  // After 74 letters the tab runs from column 75 to the stop at 80, which pushes the "x" out of
  // the row. After 72 letters it fills a full eight columns.
  EXPECT_EQ(RowText(frame(), 2, 75, 80), RepeatChar(' ', 6));
  EXPECT_EQ(RowText(frame(), 3, 73, 80), RepeatChar(' ', 8));
  EXPECT_TRUE(RowHasAttr(frame(), 2, view_.TextAttr));
}

TEST_F(RendererTest, EmphasisSwitchesAttributesAndStaysOnToTheRowEnd) {
  // The literals are split because a hex escape takes in every hex digit after it: "\x06" followed
  // directly by 'b' would be read as one longer escape. The switch bytes themselves take no
  // column.
  BuildLines({"a\x06" "bcde\x05" "f", "ab\x03" "cd"});
  view_.ColumnOffset = 0;
  renderer_.DrawRow(1, 2);
  renderer_.DrawRow(2, 3);
  const uint8_t t = view_.TextAttr;
  const uint8_t h = view_.HighlightAttr;
  EXPECT_EQ(RowText(frame(), 2, 1, 7), "abcdef ");
  EXPECT_EQ(RowAttrs(frame(), 2, 1, 7), (std::basic_string<uint8_t>{t, h, h, h, h, t, t}));
  EXPECT_TRUE(RowHasAttr(frame(), 3, h, 3, 80));  // trailing blanks too
}

TEST_F(RendererTest, EmphasisLeftOnColoursTheMarkers) {
  BuildLines({"\x06" + Letters(100)});
  view_.ColumnOffset = 1;
  renderer_.DrawRow(1, 2);
  EXPECT_EQ(frame().at(1, 2).attr, view_.TextAttr);  // drawing after a skip starts in TextAttr
  view_.ColumnOffset = 0;
  renderer_.DrawRow(1, 2);
  EXPECT_EQ(frame().at(80, 2).ch, 0xAF);
  EXPECT_EQ(frame().at(80, 2).attr, view_.HighlightAttr);
}

// The blank expected after the text shows that it moved left to column 1 and that nothing of the
// prefix was kept at the end.
TEST_F(RendererTest, HiddenPrefixesAndTildeTakeNoColumns) {
  BuildLines({"-C-abcd", "[Xprg]xy", "~ab"});
  renderer_.DrawPage();
  EXPECT_EQ(RowText(frame(), 2, 1, 5), "abcd ");
  EXPECT_EQ(RowText(frame(), 3, 1, 3), "xy ");
  EXPECT_EQ(RowText(frame(), 4, 1, 3), "ab ");
}

// The byte after 0x1B sets the attribute for the cells that follow, and neither byte takes a
// column. Column 80 keeps its letter here, where plain text of this length would show 0xAF.
TEST_F(RendererTest, EscLineWiderThanTheRowShowsItsFirstCellsWithoutMarker) {
  std::string line = "\x1B\x1E";
  line += Letters(90);
  BuildLines({line});
  renderer_.DrawRow(1, 2);
  EXPECT_EQ(RowText(frame(), 2), Letters(80));
  EXPECT_TRUE(RowHasAttr(frame(), 2, 0x1E));
}

// Attributes travel with their cells: 'e' was drawn in 0x2F at column 5 and brings that colour to
// column 2. The assertions read only columns 1 to 7, not the right end of the row.
TEST_F(RendererTest, PannedEscLineRepeatsItsLastCellIntoTheSkippedColumns) {
  BuildLines({std::string("\x1B\x1E") + "abc" + "\x1B\x2F" + "defgh"});
  view_.ColumnOffset = 3;
  renderer_.DrawRow(1, 2);
  // "d" was column 4 of the unpanned row; the marker covers column 1.
  EXPECT_EQ(RowText(frame(), 2, 1, 7), "\xAE" "efgh  ");
  EXPECT_EQ(frame().at(2, 2).attr, 0x2F);
}

TEST_F(RendererTest, NulLineCellsTakeTheTextAttribute) {
  // The length of 7 is needed because the line starts with a NUL; without it the string would end
  // there and be empty.
  BuildLines({std::string("\x00" "A\x00\x00" "65\t", 7)});
  // Has to follow BuildLines, which selects the image's own scheme and would replace this one.
  renderer_.SelectScheme(10);
  renderer_.DrawRow(1, 2);
  EXPECT_EQ(RowText(frame(), 2, 1, 11), RepeatChar('A', 10) + " ");
  EXPECT_TRUE(RowHasAttr(frame(), 2, 0x1F));
}

// With the flag set, 0x84 stands for the five characters " the ". After 77 letters its blank and
// 't' take columns 78 and 79, the marker covers the 'h' in column 80, and the rest of the line is
// dropped.
TEST_F(RendererTest, PackedPhraseCutAtTheRowEndEndsTheRow) {
  ImageBuilder builder;
  builder.SetPackedTextFlag(1);
  builder.AddLine(Letters(77) + "\x84" "xyz");  // " the " from column 78
  builder.AddLine(Letters(10) + "\x84" "x");
  Build(builder);
  renderer_.DrawRow(1, 2);
  renderer_.DrawRow(2, 3);
  EXPECT_EQ(RowText(frame(), 2, 76, 80), "xy t\xAF");
  EXPECT_EQ(RowText(frame(), 3, 1, 17), "abcdefghij the x ");
}

// A number past the table gives the last row's colours: 40 yields the same text attribute as 18.
TEST(SchemeTest, TableRowsAndClamping) {
  EXPECT_EQ(SchemeFor(15).text, 0x9F);
  EXPECT_EQ(SchemeFor(15).highlight, 0x9E);
  EXPECT_EQ(SchemeFor(15).bar, 0x70);
  EXPECT_EQ(SchemeFor(40).text, SchemeFor(18).text);
  EXPECT_EQ(SchemeFor(0).bar, 0x70);
}

// The number is changed in the image alone, with no SelectScheme call, so SetPromptAttr has to
// take it from there.
TEST_F(RendererTest, PromptAttrFollowsTheScheme) {
  BuildLines({"x"});
  for (const auto& [scheme, attr] : std::vector<std::pair<int, uint8_t>>{{4, 0x0F}, {7, 0x0F}, {5, 0x1F}, {0, 0x1F}}) {
    image_.SetSchemeNumber(static_cast<uint8_t>(scheme));
    renderer_.SetPromptAttr();
    EXPECT_EQ(view_.PromptAttr, attr) << "scheme " << scheme;
  }
}

struct PositionCase {
  int line_count;
  uint16_t top_line;
  std::string indicator;
};

// Two of the cases have 400 lines, so the top line is needed to keep the names unique.
std::string NameOf(const PositionCase& c) {
  return std::to_string(c.line_count) + "_lines_top_" + std::to_string(c.top_line);
}
void PrintTo(const PositionCase& c, std::ostream* os) { *os << NameOf(c); }

class PositionTest : public RendererTest, public ::testing::WithParamInterface<PositionCase> {};

// Text rows 2 to 24 hold 23 lines, so the last row shows TopLine + 22, capped at the line count.
// From 390 that would be 412, and 400 is shown. The number fills five columns and the percentage
// five more, with its sign.
TEST_P(PositionTest, IndicatorShowsTheLastRowsLineAndItsRoundedPercentage) {
  std::vector<std::string> lines(static_cast<size_t>(GetParam().line_count), "x");
  BuildLines(lines);
  view_.TopLine = GetParam().top_line;
  renderer_.DrawStatusBars();
  EXPECT_EQ(RowText(frame(), 25, 4, 13), GetParam().indicator);
}

INSTANTIATE_TEST_SUITE_P(Rounding, PositionTest,
                         ::testing::Values(PositionCase{400, 1, "   23   6%"},    // 5.75
                                           PositionCase{184, 1, "   23  13%"},    // 12.5 rounds up
                                           PositionCase{400, 390, "  400 100%"},  // last capped
                                           PositionCase{10, 1, "   10 100%"}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(RendererTest, SectionTitleFollowsTopLine) {
  ImageBuilder builder;
  for (int i = 1; i <= 4; ++i) builder.AddLine("pre");
  builder.StartSection("One");
  for (int i = 5; i <= 39; ++i) builder.AddLine("x");
  builder.StartSection("Two");
  for (int i = 40; i <= 119; ++i) builder.AddLine("x");
  builder.StartSection("Three");
  for (int i = 120; i <= 200; ++i) builder.AddLine("x");
  Build(builder);
  ASSERT_EQ(image_.SectionStart(1), 5);
  for (const auto& [top, title] : std::vector<std::pair<uint16_t, std::string>>{
           {1, "One  "}, {39, "One  "}, {40, "Two  "}, {119, "Two  "}, {120, "Three"}, {200, "Three"}}) {
    view_.TopLine = top;
    renderer_.ShowPosition();
    // 42 columns from 23 to 64; the 7-character text starts at 23 + (42 - 7) / 2 = 40.
    EXPECT_EQ(RowText(frame(), 1, 40, 46), "\x15-" + title) << "TopLine " << top;
  }
}

struct BarCase {
  uint8_t output_options;
  // Always 19 columns, the width of "<P>rint, <T>o file,", so that <Q>uit stays in its place when
  // a command is absent.
  std::string commands;
};

std::string NameOf(const BarCase& c) { return "output_options_" + std::to_string(c.output_options); }
void PrintTo(const BarCase& c, std::ostream* os) { *os << NameOf(c); }

class StatusBarTest : public RendererTest, public ::testing::WithParamInterface<BarCase> {};

// Options 1 and 2 show one command each and 3 shows both, yet 7 shows neither, so the low bits
// alone do not decide it.
TEST_P(StatusBarTest, StatusBarCellByCell) {
  ImageBuilder builder;
  builder.SetOutputOptions(GetParam().output_options);
  builder.SetSchemeNumber(4);
  builder.AddLine("x");
  Build(builder);
  renderer_.DrawStatusBars();
  const std::string expected = " L:    1 100% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + GetParam().commands + " <Q>uit ";
  // Guards the expected text itself: a miscounted blank stops the test here instead of appearing
  // as a drawing error.
  ASSERT_EQ(expected.size(), 80u);
  EXPECT_EQ(RowText(frame(), 25), expected);
  EXPECT_TRUE(RowHasAttr(frame(), 25, 0x1E));
}

INSTANTIATE_TEST_SUITE_P(OutputOptions, StatusBarTest,
                         ::testing::Values(BarCase{0, RepeatChar(' ', 19)},
                                           BarCase{1, "<P>rint,           "},
                                           BarCase{2, "<T>o file,         "},
                                           BarCase{3, "<P>rint, <T>o file,"},
                                           BarCase{7, RepeatChar(' ', 19)}),
                         [](const auto& info) { return NameOf(info.param); });

// The title and its blanks fill columns 1 to 64, and the commands take the 16 columns from 65,
// right-aligned when <M>enu is absent.
TEST_F(RendererTest, TitleBarWithoutMenuEndsInInfoAndShowsNoSection) {
  ImageBuilder builder;
  builder.SetTitle("A Book");
  builder.AddLine("x");
  Build(builder);
  renderer_.DrawStatusBars();
  EXPECT_EQ(RowText(frame(), 1), "A Book" + RepeatChar(' ', 58) + "         <I>nfo ");
  EXPECT_TRUE(RowHasAttr(frame(), 1, view_.BarAttr));
}

TEST_F(RendererTest, TitleBarWithMenuShowsTheSectionTitle) {
  ImageBuilder builder;
  builder.SetTitle("A Book");
  builder.StartSection("First");
  builder.AddLine("x");
  Build(builder);
  renderer_.DrawStatusBars();
  EXPECT_EQ(RowText(frame(), 1, 1, 6), "A Book");
  EXPECT_EQ(RowText(frame(), 1, 40, 46), "\x15-First");
  EXPECT_EQ(RowText(frame(), 1, 65, 80), " <I>nfo, <M>enu ");
}

// Screen row 2 shows TopLine. Rows 4 to 24 lie past the third line and must be blank; row 25
// belongs to the status bar and is not checked.
TEST_F(RendererTest, PageShowsLinesFromTopLineAndBlanksPastTheEnd) {
  BuildLines({"one", "two", "three"});
  view_.TopLine = 2;
  renderer_.DrawPage();
  EXPECT_EQ(RowText(frame(), 2, 1, 4), "two ");
  EXPECT_EQ(RowText(frame(), 3, 1, 6), "three ");
  for (int row = 4; row <= 24; ++row) EXPECT_EQ(RowText(frame(), row), RepeatChar(' ', 80)) << row;
}

// Columns 10 to 70 are 61 wide, so 20 letters start at 10 + (61 - 20) / 2 = 30. Fifteen letters in
// the 11 columns from 10 to 20 start at 10 and run on to 24, beyond the right limit.
TEST_F(RendererTest, WriteCentred) {
  BuildLines({"x"});
  renderer_.WriteCentred(10, 70, 5, 0x1F, Letters(20));
  EXPECT_EQ(frame().at(30, 5).ch, 'a');
  EXPECT_EQ(frame().at(29, 5).ch, ' ');
  renderer_.WriteCentred(10, 20, 6, 0x1F, Letters(15));  // too wide: from the left, not cut
  EXPECT_EQ(RowText(frame(), 6, 10, 24), Letters(15));
}

}  // namespace
}  // namespace quire
