/*
 * Runs the viewer's bottom row on an in-memory terminal: the line prompt, the single-key question
 * and writing at the cursor. Input and size changes are queued before the call under test, which
 * then works through them in order. The results are read from the returned answer, from the live
 * frame, or from the terminal's history, which holds the frames shown while a key was awaited.
 */
#include "viewer/bottom_row.h"

#include <gtest/gtest.h>

#include "tests/support/viewer_rig.h"

#include <string>

#include "book/image_builder.h"
#include "console/memory_terminal.h"
#include "text/strings.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using testing::RowHasAttr;
using testing::RowText;

class BottomRowTest : public ::testing::Test, protected testing::ViewerRig {
 protected:
  // The order matters: the line count is read once the image is in place, and bars_ is copied
  // after the bars are drawn. The rig's default size of 80 x 25 makes row 25 the bottom one.
  void SetUp() override {
    ImageBuilder builder;
    builder.AddLine("text");
    image_ = builder.Build().image;
    view_.LineCount = book_.LineCount();
    renderer_.SelectScheme(0);
    renderer_.DrawStatusBars();
    bars_ = RowText(frame(), 25);
  }
  // The typed text is queued behind whatever the test has queued already, and must end with a key
  // that closes the prompt.
  PromptAnswer Prompt(const std::string& typed, const std::string& start = "start") {
    terminal_.Type(typed);
    return desk_.bottom_row().PromptLine("Name: ", start);
  }
  const Frame& frame() { return console_.screen().frame(); }

  std::string bars_;
};

TEST_F(BottomRowTest, PromptFollowsOneBlankWithA37CharacterFieldAfterIt) {
  terminal_.Type("\x1b[15~");  // F5, which the editor ignores, and then Enter a moment later
  Prompt("\r");
  ASSERT_EQ(terminal_.history().size(), 1u);
  const Frame& shown = terminal_.history().front();  // while Enter was awaited
  EXPECT_EQ(RowText(shown, 25, 1, 7), " Name: ");
  // Columns 8 to 45 are 38 characters: the field's 37, five of them "start", and then column 45,
  // where the status bar shows again. That column is bars_[44], as the string counts from 0.
  EXPECT_EQ(RowText(shown, 25, 8, 45), "start" + RepeatChar(' ', 32) + bars_[44]);
  EXPECT_TRUE(RowHasAttr(shown, 25, 0x1F, 1, 44));
  EXPECT_NE(shown.at(45, 25).attr, 0x1F);
  EXPECT_EQ(shown.cursor_x, 13);  // just after the starting text
}

TEST_F(BottomRowTest, EnterGivesTheEditedTextAndEscTheStartingText) {
  // The typed text replaces the starting text instead of being added to it.
  const PromptAnswer entered = Prompt("new\r");
  EXPECT_EQ(entered.text, "new");
  EXPECT_EQ(entered.exit_key, 0x0D);
  terminal_.Type("abc");
  const PromptAnswer cancelled = Prompt("\x1b");
  EXPECT_EQ(cancelled.text, "start");
  EXPECT_EQ(cancelled.exit_key, 0x1B);
}

TEST_F(BottomRowTest, ArrowEndsTheInputWithItsCode) {
  const PromptAnswer answer = Prompt("\x1b[B");
  EXPECT_EQ(answer.text, "start");
  EXPECT_EQ(answer.exit_key, 0x50);
}

// Shrinking from 80 x 25 to 80 x 24, a size the reader takes: the prompt moves to the new bottom
// row over the page drawn at that size, and what was typed stays and goes on.
TEST_F(BottomRowTest, APromptFollowsAChangeOfSizeWithTheTypedTextKept) {
  terminal_.Type("ab");
  terminal_.ResizeTo({80, 24});
  terminal_.Type("c");
  // The queue is now "ab", the change of size, "c" and Enter, so the edit is interrupted halfway.
  const PromptAnswer answer = Prompt("\r");
  EXPECT_EQ(answer.text, "abc");
  EXPECT_EQ(view_.ScreenRows, 24);
  const Frame& shown = terminal_.history().back();  // while Enter was awaited
  EXPECT_EQ(shown.rows, 24);
  EXPECT_EQ(RowText(shown, 24, 1, 10), " Name: abc");
  EXPECT_EQ(shown.cursor_y, 24);
  // One blank, six characters of "Name: " and three typed ones fill columns 1 to 10, so the cursor
  // stands in 11.
  EXPECT_EQ(shown.cursor_x, 11);
  EXPECT_EQ(RowText(shown, 2, 1, 4), "text");  // the page at the new size behind it
  EXPECT_EQ(RowText(frame(), 24, 1, 4), " L: ");
}

TEST_F(BottomRowTest, AQuestionFollowsAChangeOfSizeAndTakesOnlyTheKeysItAccepts) {
  terminal_.Type("x");
  terminal_.ResizeTo({80, 30});
  terminal_.Type("\x1b[A");
  terminal_.Type("y");
  const KeyAnswer answer =
      desk_.bottom_row().AskKey({.text = " Sure? (Y/N) N ", .attr = 0x4E}, [](const KeyAnswer& a) {
        // Extended codes share their numbers with letters, as Up's 0x48 is also 'H', so the flag
        // must be tested along with the code.
        return !a.extended && (a.code == 'Y' || a.code == 'N');
      });
  EXPECT_EQ(answer.code, 'Y');  // upper-cased; x and Up were not taken
  const Frame& shown = terminal_.history().back();
  EXPECT_EQ(shown.rows, 30);
  EXPECT_EQ(RowText(shown, 30, 1, 15), " Sure? (Y/N) N ");
  EXPECT_TRUE(RowHasAttr(shown, 30, 0x4E, 1, 15));
  // Column 14 holds the N, the last character before the closing blank.
  EXPECT_EQ(shown.cursor_x, 14);
  EXPECT_TRUE(shown.cursor_visible);
}

TEST_F(BottomRowTest, AfterAPromptTheBarsAreBackAndTheCursorHidden) {
  Prompt("x\r");
  EXPECT_EQ(RowText(frame(), 25), bars_);
  EXPECT_FALSE(frame().cursor_visible);
  EXPECT_EQ(frame().cursor_x, 1);
  EXPECT_EQ(frame().cursor_y, 1);
  // The prompt's own colours must not stay behind, since WriteAtCursor writes in whatever
  // attribute is current.
  EXPECT_EQ(console_.screen().TextAttr(), view_.TextAttr);
}

TEST_F(BottomRowTest, WriteAtCursorWritesInTheCurrentAttributeAndMovesTheCursorOn) {
  Screen& screen = console_.screen();
  screen.MoveCursor(5, 7);
  screen.SetTextAttr(0x2E);
  desk_.bottom_row().WriteAtCursor("Quit");
  EXPECT_EQ(RowText(frame(), 7, 5, 8), "Quit");
  EXPECT_EQ(frame().at(5, 7).attr, 0x2E);
  // Four characters from column 5 leave the cursor in column 9.
  EXPECT_EQ(screen.CursorColumn(), 9);
}

}  // namespace
}  // namespace quire
