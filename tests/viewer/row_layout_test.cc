#include "viewer/row_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/image_builder.h"
#include "text/strings.h"
#include "viewer/renderer.h"

namespace quire {
namespace {

struct ColumnCase {
  const char* name;
  std::string line;  // stored bytes
  bool packed;
  uint8_t margin;
  uint8_t offset;  // ColumnOffset
  int position;    // of the hit in the plain text
  std::vector<int> columns;  // of the hit's characters; 0 where the row does not show one
};

std::string Xs(int n) { return std::string(static_cast<size_t>(n), 'x'); }

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class RowLayoutTest : public ::testing::TestWithParam<ColumnCase> {
 protected:
  void SetUp() override {
    const ColumnCase& c = GetParam();
    ImageBuilder builder;
    builder.SetPackedTextFlag(c.packed ? 1 : 0);
    builder.SetMarginWidth(c.margin);
    builder.AddLine(c.line);
    ImageBuilder::Result result = builder.Build();
    ASSERT_TRUE(result.ok) << result.error;
    image_ = result.image;
    view_.LineCount = book_.LineCount();
    view_.MarginString = RepeatChar(' ', c.margin);
    view_.ColumnOffset = c.offset;
  }

  BookImage image_;
  Book book_{image_};
  LineDecoder decoder_{book_};
  Screen screen_{25};
  ViewState view_;
  Renderer renderer_{screen_, book_, decoder_, view_};
};

TEST_P(RowLayoutTest, HitCharactersMapToTheCellsThatShowThem) {
  const ColumnCase& c = GetParam();
  const RowLayout layout = LayOutRow(decoder_, 1, renderer_.Style(), DecoderState{});
  std::vector<int> got;
  for (size_t k = 0; k < c.columns.size(); ++k) got.push_back(layout.ColumnOf(c.position + static_cast<int>(k)));
  EXPECT_EQ(got, c.columns);
}

// Both directions of the one walk: the renderer draws exactly the cells laid out, and every cell
// that claims a character of the plain text shows that character, each character in one cell
// at most.
TEST_P(RowLayoutTest, TheRowDrawnIsTheLayoutAndEveryClaimedCellShowsItsCharacter) {
  const RowLayout layout = LayOutRow(decoder_, 1, renderer_.Style(), DecoderState{});
  renderer_.DrawRow(1, 2);
  const std::string plain = decoder_.BuildPlainLine(1, false).text;
  std::vector<int> shown(plain.size() + 1, 0);
  for (int col = 1; col <= kScreenColumns; ++col) {
    const Cell& cell = layout.cells[static_cast<size_t>(col - 1)];
    EXPECT_EQ(screen_.CellAt(col, 2), cell) << "column " << col;
    const int p = layout.text_positions[static_cast<size_t>(col - 1)];
    if (p == 0) continue;
    ASSERT_LE(p, static_cast<int>(plain.size())) << "column " << col;
    const uint8_t ch = static_cast<uint8_t>(plain[static_cast<size_t>(p - 1)]);
    EXPECT_EQ(cell.ch, ch == kFormFeed ? ' ' : ch) << "position " << p << ", column " << col;
    EXPECT_EQ(++shown[static_cast<size_t>(p)], 1) << "position " << p << " in two cells";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowLayoutTest,
    ::testing::Values(
        ColumnCase{"Plain", "abc needle", false, 0, 0, 5, {5, 6, 7, 8, 9, 10}},
        ColumnCase{"Margin", "abc needle", false, 4, 0, 5, {9, 10, 11, 12, 13, 14}},
        ColumnCase{"TabBefore", "\tneedle", false, 0, 0, 9, {9, 10, 11}},
        ColumnCase{"PhraseBefore", "\x84needle", true, 0, 0, 6, {6, 7, 8}},
        ColumnCase{"MarkupBefore", "\x06" "bold\x05 needle", false, 0, 0, 6, {6, 7, 8}},
        // "~" is in the plain text but takes no column: each one before the hit shifts it left.
        ColumnCase{"TildesBefore", "a~b~needle", false, 0, 0, 5, {3, 4, 5, 6, 7, 8}},
        ColumnCase{"ProgramMarker", "[X:PROG]abcneedle", false, 0, 0, 12, {4, 5, 6, 7, 8, 9}},
        ColumnCase{"ScreenOnlyMark", "-C-abcdefneedle", false, 4, 0, 10, {11, 12, 13}},
        ColumnCase{"ScreenOnlyMarkPanned", "-C-abcdefneedle", false, 4, 8, 10, {3, 4, 5}},
        ColumnCase{"InsideScreenOnlyMark", "-C-needle", false, 0, 0, 1, {0, 0, 0, 1, 2}},
        ColumnCase{"InsideProgramMarker", "[X:needle]needle", false, 0, 0, 4, {0, 0, 0, 0, 0, 0}},
        // The screen hides "[X]" when the bracket closes at once.
        ColumnCase{"MarkerClosedAtOnce", "[X]needle", false, 0, 0, 4, {1, 2, 3}},
        // A prefix counts only at the start of the stored line, before any markup code.
        ColumnCase{"MarkupBeforeMark", "\x06-C-needle", false, 0, 0, 4, {4, 5, 6}},
        // Panned by 8: column 1 holds «, so the hit's first character is not shown.
        ColumnCase{"UnderTheLeftMarker", "abcdefghneedle", false, 0, 8, 9, {0, 2, 3, 4, 5, 6}},
        ColumnCase{"PannedOff", "abcneedle" + Xs(30), false, 0, 16, 4, {0, 0, 0, 0, 0, 0}},
        // The phrase " the " begins within the panned-off columns and is skipped whole.
        ColumnCase{"PhraseAcrossThePan", "abcdefg\x84needle", true, 0, 8, 9, {0, 0, 0}},
        ColumnCase{"TabAcrossThePan", "ab\tneedle", false, 0, 4, 3, {0, 0, 0, 0, 0, 0, 0, 0, 7, 8}},
        ColumnCase{"PastColumn80", Xs(75) + "needle", false, 0, 0, 76, {76, 77, 78, 79, 80, 0}},
        // More follows the byte that did not fit: column 80 holds ».
        ColumnCase{"UnderTheRightMarker", Xs(76) + "needleyyy", false, 0, 0, 77, {77, 78, 79, 0, 0, 0}},
        ColumnCase{"PhraseCutAtTheEnd", Xs(77) + "\x84needle", true, 0, 0, 79, {79, 0, 0}},
        // Stored screen images start at column 1: no margin and no prefix.
        ColumnCase{"EscLineHasNoMargin", "\x1b\x1e" "ab needle", false, 4, 0, 4, {4, 5, 6, 7, 8, 9}},
        ColumnCase{"EscLinePanned", "\x1b\x1e" "abcdefneedle", false, 0, 4, 7, {3, 4, 5}},
        // A marked line whose screen form is a stored image: its plain text has no cells.
        ColumnCase{"MarkedEscLine", "\x01\x1b\x1e" "needle", true, 0, 0, 3, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// A panned row: every item that begins on a column panned off, or on column 1 under the left
// marker, is passed over whole, and the first one past it is drawn where the unpanned row has it.
struct PanCase {
  const char* name;
  std::string line;
  bool packed;
  uint8_t margin;
  uint8_t offset;
  std::string shown;  // the row's characters from column 1; blanks after them
};

void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class RowPanTest : public ::testing::TestWithParam<PanCase> {
 protected:
  RowLayout LayOut(const PanCase& c, const DecoderState& from = {}) {
    ImageBuilder builder;
    builder.SetPackedTextFlag(c.packed ? 1 : 0);
    builder.SetMarginWidth(c.margin);
    builder.AddLine(c.line);
    ImageBuilder::Result result = builder.Build();
    EXPECT_TRUE(result.ok) << result.error;
    image_ = result.image;
    const RowStyle style{.text_attr = kText, .highlight_attr = kHighlight, .column_offset = c.offset};
    return LayOutRow(decoder_, 1, style, from);
  }
  static std::string Shown(const RowLayout& layout) {
    std::string shown;
    for (const Cell& cell : layout.cells) shown += static_cast<char>(cell.ch);
    return shown;
  }

  static constexpr uint8_t kText = 0x07;
  static constexpr uint8_t kHighlight = 0x0E;
  BookImage image_;
  Book book_{image_};
  LineDecoder decoder_{book_};
};

const std::string kLeft(1, static_cast<char>(kLeftMarker));

TEST_P(RowPanTest, DrawsFromTheFirstItemPastTheOffset) {
  const PanCase& c = GetParam();
  std::string expected = c.shown;
  expected.resize(kScreenColumns, ' ');
  EXPECT_EQ(Shown(LayOut(c)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowPanTest,
    ::testing::Values(
        PanCase{"Letters", "abcdefghij", false, 0, 3, kLeft + "efghij"},
        PanCase{"TabAcrossThePan", "\tabc", false, 0, 3, kLeft + "    abc"},
        PanCase{"MarginAlone", "abc", false, 5, 3, kLeft + " abc"},
        PanCase{"MarginAndText", "abcdef", false, 2, 4, kLeft + "def"},
        PanCase{"MarkupAndTildeTakeNoColumn", "a\x06~bc", false, 0, 1, kLeft + "c"},
        PanCase{"PhraseAcrossThePan", "\x7f" "a", true, 0, 2, kLeft + "   a"},
        PanCase{"MarkedLineHasNoPhrases", "\x01\x7f" "ab", true, 0, 1, kLeft + "b"},
        PanCase{"LineEndsFirst", "ab", false, 0, 10, kLeft},
        PanCase{"LineEndsRightAtTheOffset", "abcd", false, 0, 4, kLeft},
        PanCase{"HiddenPrefixIsNotCounted", "-C-abcd", false, 0, 1, kLeft + "cd"},
        PanCase{"EscCells", "\x1b\x1e" "ABCD", false, 0, 2, kLeft + "D"},
        // A stored screen image's columns panned away show its last cell's character.
        PanCase{"EscRepeatTab", "\x1b\x1e" "A\x09" "B", false, 0, 2, kLeft + "AAAAAAB"},
        PanCase{"EscCutShort", "\x1b\x1e" "A\x1b", false, 0, 3, kLeft},
        PanCase{"NulCells", std::string("\x00" "A\x00\x00" "66C", 7), false, 0, 1, kLeft + "C"},
        PanCase{"NulRepeatTabAcrossThePan", std::string("\x00" "A\x09" "B", 4), false, 0, 3,
                kLeft + "     B"}),
    [](const ::testing::TestParamInfo<PanCase>& info) { return std::string(info.param.name); });

// Emphasis switched on in the columns panned off changes nothing: the row starts in TextAttr,
// and a code past the pan works as on the unpanned row.
TEST_F(RowPanTest, RowStartsInTextAttrAfterThePan) {
  const RowLayout layout = LayOut({"", "a\x06" "bcd\x05" "e\x06" "f", false, 0, 2, ""});
  EXPECT_EQ(Shown(layout).substr(0, 4), kLeft + "def");
  EXPECT_EQ(layout.cells[1].attr, kText);
  EXPECT_EQ(layout.cells[2].attr, kText);
  EXPECT_EQ(layout.cells[3].attr, kHighlight);
}

// The whole line is decoded whatever the pan; a panned row starts LastAttr at TextAttr, which no
// EscLine shows, since its first cell carries its own attribute.
TEST_F(RowPanTest, TheStateAfterARowDoesNotDependOnThePan) {
  const std::string line = "\x1b\x1e" "AB\x1b\x2f" "CD\x09";
  const DecoderState from{.LastAttr = 0x55, .PrevChar = 'z'};
  const DecoderState unpanned = LayOut({"", line, false, 0, 0, ""}, from).state;
  EXPECT_EQ(unpanned.PrevChar, 'D');
  EXPECT_EQ(unpanned.LastAttr, 0x2F);
  for (const uint8_t offset : {1, 2, 3, 4, 5, 40}) {
    EXPECT_EQ(LayOut({"", line, false, 0, offset, ""}, from).state, unpanned) << "offset " << int{offset};
  }
  const DecoderState nul = LayOut({"", std::string("\x00" "AB", 3), false, 0, 1, ""}, from).state;
  EXPECT_EQ(nul.LastAttr, kText);
  EXPECT_EQ(nul.PrevChar, 'B');
}

}  // namespace
}  // namespace quire
