/*
 * Exercises the in-memory text screen by drawing on it and comparing cells of the resulting frame.
 * Places are given column first and count from 1; areas are left, top, right, bottom. Where a call
 * takes foreground and background apart, the cell holds foreground plus 16 times background, so 15
 * on 1 reads back as 0x1F. Each test builds its own screen, and its calls build on one another.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include "text/strings.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using testing::RowHasAttr;
using testing::RowText;

TEST(ScreenTest, PutStringContinuesOnTheNextRowAndEmptyTextWritesNothing) {
  Screen screen(25);
  const Frame before = screen.frame();
  screen.PutString(10, 3, 0x1F, "");
  EXPECT_EQ(screen.frame(), before);
  // Row 3 has six cells left from column 75 to 80, so A to F stay there and G to J go on at column
  // 1 of row 4.
  screen.PutString(75, 3, 0x1F, "ABCDEFGHIJ");
  EXPECT_EQ(RowText(screen.frame(), 3, 75, 80), "ABCDEF");
  EXPECT_EQ(RowText(screen.frame(), 4, 1, 4), "GHIJ");
  EXPECT_EQ(screen.frame().at(4, 4).attr, 0x1F);
}

TEST(ScreenTest, WritesPastTheLastCellAreDropped) {
  Screen screen(25);
  screen.PutString(78, 25, 0x1F, "ABCDEF");
  EXPECT_EQ(RowText(screen.frame(), 25, 78, 80), "ABC");
  screen.PutString(1, 30, 0x1F, "X");  // wholly outside
  screen.PutAttrRun(79, 25, 0x2F, 10);
  EXPECT_EQ(screen.frame().at(80, 25).attr, 0x2F);
}

TEST(ScreenTest, PutCharsAndPutAttrRunChangeOneHalfOfTheCell) {
  Screen screen(25);
  screen.PutString(1, 1, 0x1F, "abc");
  screen.PutChars(2, 1, "X");
  screen.PutAttrRun(3, 1, 0x4E, 1);
  screen.PutAttrRun(1, 1, 0x70, 0);
  EXPECT_EQ(RowText(screen.frame(), 1, 1, 3), "aXc");
  EXPECT_EQ(screen.frame().at(2, 1).attr, 0x1F);
  EXPECT_EQ(screen.frame().at(3, 1).attr, 0x4E);
  EXPECT_EQ(screen.frame().at(1, 1).attr, 0x1F);
}

TEST(ScreenTest, PutCentredPlacesTheTextAndCutsAt80) {
  Screen screen(25);
  // Columns 10 to 70 hold 61 cells; 20 letters leave 41 over, half of that rounded down is 20, and
  // so the text starts at column 30.
  screen.PutCentred(10, 70, 2, 15, 1, RepeatChar('a', 20));
  EXPECT_EQ(screen.frame().at(30, 2).ch, 'a');
  EXPECT_EQ(screen.frame().at(29, 2).ch, ' ');
  screen.PutCentred(10, 70, 3, 15, 1, RepeatChar('b', 61));
  EXPECT_EQ(screen.frame().at(10, 3).ch, 'b');
  screen.PutCentred(1, 80, 5, 15, 1, RepeatChar('c', 90));
  EXPECT_EQ(RowText(screen.frame(), 5), RepeatChar('c', 80));
  EXPECT_EQ(screen.frame().at(1, 6).ch, ' ');
  screen.PutColoured(1, 7, 14, 0, RepeatChar('d', 85));
  EXPECT_EQ(screen.frame().at(1, 8).ch, ' ');
  EXPECT_EQ(screen.frame().at(80, 7).attr, 0x0E);
}

TEST(ScreenTest, AreasClipAtColumn80AndDoNothingUpsideDown) {
  Screen screen(25);
  screen.PutString(1, 3, 0x07, RepeatChar('x', 80));
  // Columns 81 to 85 do not exist. In a frame stored row after row they would be the first five
  // cells of row 3, so that row is filled with x beforehand to show any spill.
  screen.BlankArea(70, 2, 85, 2, 15, 1);
  EXPECT_EQ(RowText(screen.frame(), 3), RepeatChar('x', 80));
  EXPECT_TRUE(RowHasAttr(screen.frame(), 2, 0x1F, 70, 80));
  const Frame before = screen.frame();
  // The bottom, 4, lies above the top, 5, so the area is empty: nothing is drawn, and saving it
  // yields nothing.
  screen.RecolourArea(1, 5, 10, 4, 1, 2);
  screen.FillArea(1, 5, 10, 4, 1, 2, 'z');
  screen.BlankArea(1, 5, 10, 4, 1, 2);
  EXPECT_TRUE(screen.SaveArea(1, 5, 10, 4).empty());
  EXPECT_EQ(screen.frame(), before);
}

TEST(ScreenTest, FillAreaSetsEveryCell) {
  Screen screen(25);
  screen.FillArea(1, 1, 80, 25, 7, 0, ' ');
  screen.FillArea(3, 4, 5, 6, 14, 4, 0xB0);
  EXPECT_EQ(RowText(screen.frame(), 5, 2, 6), "\x20\xB0\xB0\xB0\x20");
  EXPECT_TRUE(RowHasAttr(screen.frame(), 6, 0x4E, 3, 5));
  EXPECT_EQ(screen.frame().at(6, 6).attr, 0x07);
}

TEST(ScreenTest, InformationPanelLeavesItsOuterColumnsBlank) {
  Screen screen(25);
  screen.PutString(1, 10, 0x07, RepeatChar('x', 80));
  // The panel's colour covers columns 8 to 72, but its frame runs along columns 9 and 71. Row 10
  // therefore reads x at 7, a blank at 8 and the side line at 9.
  screen.DrawPanel(8, 6, 72, 20, 15, 1, 1);
  EXPECT_TRUE(RowHasAttr(screen.frame(), 6, 0x1F, 8, 72));
  EXPECT_EQ(RowText(screen.frame(), 6, 8, 10), " \xDA\xC4");
  EXPECT_EQ(RowText(screen.frame(), 6, 70, 72), "\xC4\xBF ");
  EXPECT_EQ(RowText(screen.frame(), 10, 7, 11), "x \xB3  ");
  EXPECT_EQ(RowText(screen.frame(), 20, 8, 10), " \xC0\xC4");
  EXPECT_EQ(RowText(screen.frame(), 20, 71, 73), "\xD9  ");
  EXPECT_EQ(screen.frame().at(73, 10).ch, 'x');
}

TEST(ScreenTest, FrameStyles) {
  Screen screen(25);
  screen.DrawFrame(1, 1, 4, 3, 7, 0, 2);
  EXPECT_EQ(RowText(screen.frame(), 1, 1, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(RowText(screen.frame(), 2, 1, 4), "\xBA  \xBA");
  EXPECT_EQ(RowText(screen.frame(), 3, 1, 4), "\xC8\xCD\xCD\xBC");
  // Style 65 is taken as the character to draw with, so the border is made of 'A', corners
  // included.
  screen.DrawFrame(10, 1, 12, 3, 7, 0, 65);
  EXPECT_EQ(RowText(screen.frame(), 1, 10, 12), "AAA");
  EXPECT_EQ(RowText(screen.frame(), 2, 10, 12), "A A");
  screen.DrawFrame(20, 1, 21, 2, 7, 0, 3);  // no runs, no side rows
  EXPECT_EQ(RowText(screen.frame(), 1, 20, 21), "\xD6\xB7");
  EXPECT_EQ(RowText(screen.frame(), 2, 20, 21), "\xD3\xBD");
}

TEST(ScreenTest, PopupRestoresCellsCursorAndShape) {
  Screen screen(25);
  for (int row = 1; row <= 25; ++row) screen.PutString(1, row, static_cast<uint8_t>(row), RepeatChar('a' + row % 26, 80));
  screen.PlaceCursor(33, 12);
  screen.CursorNormal();
  const Frame before = screen.frame();
  screen.OpenPopup(8, 6, 72, 20, 15, 1, 1);
  screen.CursorHidden();
  screen.PlaceCursor(1, 1);
  EXPECT_NE(screen.frame(), before);
  EXPECT_EQ(screen.PopupCount(), 1);
  screen.ClosePopup();
  EXPECT_EQ(screen.frame(), before);
  EXPECT_EQ(screen.ReadCursor().start, 6);
  EXPECT_EQ(screen.PopupCount(), 0);
  screen.ClosePopup();
  EXPECT_EQ(screen.frame(), before);
}

TEST(ScreenTest, CursorShapes) {
  Screen colour(25, {true, true});
  colour.CursorHidden();
  EXPECT_FALSE(colour.frame().cursor_visible);
  colour.CursorNormal();
  EXPECT_TRUE(colour.frame().cursor_visible);
  EXPECT_EQ(colour.ReadCursor().start, 6);
  EXPECT_EQ(colour.ReadCursor().end, 7);
  Screen mono(25, {false, false});
  mono.CursorNormal();
  EXPECT_EQ(mono.ReadCursor().start, 12);
  EXPECT_EQ(mono.GetVideoMode(), 7);
  EXPECT_FALSE(mono.IsColour());
}

// The argument decides whether the switch works: 1 is ignored by both calls, while 3 turns bright
// backgrounds on and 2 turns them off again.
TEST(ScreenTest, BlinkSwitchFollowsTheVideoType) {
  Screen screen(25);
  screen.BrightBackgrounds(1);
  EXPECT_FALSE(screen.frame().bright_backgrounds);
  screen.BrightBackgrounds(3);
  EXPECT_TRUE(screen.frame().bright_backgrounds);
  screen.BlinkingOn(1);
  EXPECT_TRUE(screen.frame().bright_backgrounds);
  screen.BlinkingOn(2);
  EXPECT_FALSE(screen.frame().bright_backgrounds);
}

TEST(ScreenTest, CursorIsWindowRelativeAndIgnoresPlacesOutsideTheWindow) {
  Screen screen(25);
  screen.Window(1, 2, 80, 24);
  screen.MoveCursor(1, 1);
  EXPECT_EQ(screen.ReadCursor().y, 2);
  EXPECT_EQ(screen.CursorRow(), 1);
  // Window row 24 is screen row 2 + 24 - 1 = 25, one below the window's last row, so the cursor
  // stays where it was.
  screen.MoveCursor(5, 24);  // row 25 of the screen: outside
  EXPECT_EQ(screen.ReadCursor().y, 2);
}

TEST(ScreenTest, DeleteAndInsertLineScrollTheWindowAndAreRecorded) {
  Screen screen(25);
  for (int row = 1; row <= 25; ++row) screen.PutString(1, row, 0x07, RepeatChar('A' + row, 80));
  screen.SetTextAttr(0x1F);
  screen.Window(1, 2, 80, 24);
  screen.MoveCursor(1, 1);
  // Deleting window row 1 moves screen rows 3 to 24 up by one and blanks row 24 in the current
  // attribute; rows 1 and 25 lie outside the window and keep their letters.
  screen.DeleteLine();
  EXPECT_EQ(screen.frame().at(1, 1).ch, 'A' + 1);
  EXPECT_EQ(screen.frame().at(1, 2).ch, 'A' + 3);
  EXPECT_EQ(screen.frame().at(1, 23).ch, 'A' + 24);
  EXPECT_EQ(RowText(screen.frame(), 24), RepeatChar(' ', 80));
  EXPECT_TRUE(RowHasAttr(screen.frame(), 24, 0x1F));
  EXPECT_EQ(screen.frame().at(1, 25).ch, 'A' + 25);
  screen.MoveCursor(1, 1);
  screen.InsertLine();
  EXPECT_EQ(RowText(screen.frame(), 2), RepeatChar(' ', 80));
  EXPECT_EQ(screen.frame().at(1, 3).ch, 'A' + 3);
  // The count is 1 for a line deleted and -1 for one inserted, in the order of the calls. Taking
  // the list empties it, so a second call finds nothing.
  EXPECT_EQ(screen.TakeScrolls(), (std::vector<ScrollOp>{{2, 24, 1}, {2, 24, -1}}));
  EXPECT_TRUE(screen.TakeScrolls().empty());
}

TEST(ScreenTest, NarrowWindowScrollsByCellsAlone) {
  Screen screen(25);
  for (int row = 1; row <= 5; ++row) screen.PutString(1, row, 0x07, RepeatChar('a' + row, 80));
  // Only columns 10 to 20 move, so column 9 keeps its letter. A scroll recorded by rows alone
  // could not express that, so none may be recorded.
  screen.Window(10, 1, 20, 5);
  screen.MoveCursor(1, 2);
  screen.DeleteLine();
  EXPECT_EQ(screen.frame().at(10, 2).ch, 'a' + 3);
  EXPECT_EQ(screen.frame().at(9, 2).ch, 'a' + 2);
  EXPECT_EQ(screen.frame().at(15, 5).ch, ' ');
  EXPECT_TRUE(screen.TakeScrolls().empty());
}

TEST(ScreenTest, WriteTextAdvancesTheCursorAndClearWindowUsesTheCurrentAttribute) {
  Screen screen(25);
  screen.SetTextAttr(0x4E);
  screen.MoveCursor(78, 1);
  screen.WriteText("abcd");
  EXPECT_EQ(RowText(screen.frame(), 1, 78, 80), "abc");
  EXPECT_EQ(screen.frame().at(1, 2).ch, 'd');
  EXPECT_EQ(screen.CursorColumn(), 2);
  screen.ClearWindow();
  EXPECT_TRUE(RowHasAttr(screen.frame(), 13, 0x4E));
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenTest, ResizeGivesABlankFullScreenWindow) {
  Screen screen(25);
  screen.OpenPopup(8, 6, 72, 20, 15, 1, 1);
  screen.Window(1, 2, 80, 24);
  screen.Resize(50);
  EXPECT_EQ(screen.Rows(), 50);
  // WindowBottom counts from 0, so the last of 50 rows is 49; the popup and the smaller window are
  // gone after the resize.
  EXPECT_EQ(screen.WindowBottom(), 49);
  EXPECT_EQ(screen.PopupCount(), 0);
}

}  // namespace
}  // namespace quire
