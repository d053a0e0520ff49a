/*
 * Queues keystrokes in an in-memory terminal, runs the prompt on row 25 and checks the returned
 * text, the exit key left in the dialogue and the screen. Keys must be queued before the call,
 * because the prompt reads them and finishes inside it.
 */
#include "search/prompt_line.h"

#include <gtest/gtest.h>

#include "tests/support/viewer_rig.h"

#include <string>

#include "book/image_builder.h"
#include "console/memory_terminal.h"
#include "console/strings.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using testing::RowHasAttr;
using testing::RowText;

class PromptLineTest : public ::testing::Test, protected testing::ViewerRig {
 protected:
  void SetUp() override {
    ImageBuilder builder;
    builder.AddLine("text");
    image_ = builder.Build().image;
    view_.LineCount = book_.LineCount();
    renderer_.SelectScheme(0);
    renderer_.DrawStatusBars();
    // Kept before any prompt overwrites the row, as the reference for the cells beside the field
    // and for the restored bar.
    bars_ = RowText(frame(), 25);
  }
  std::string Prompt(const std::string& typed, const std::string& start = "start") {
    terminal_.Type(typed);
    return PromptLine(console_, renderer_, view_, dialogue_, "Name: ", start);
  }
  const Frame& frame() { return console_.screen().frame(); }

  std::string bars_;
};

TEST_F(PromptLineTest, PromptFollowsOneBlankWithA37CharacterFieldAfterIt) {
  terminal_.Type("\x1b[15~");  // F5, which the editor ignores, and then Enter a moment later
  Prompt("\r");
  ASSERT_EQ(terminal_.history().size(), 1u);
  const Frame& shown = terminal_.history().front();  // while Enter was awaited
  EXPECT_EQ(RowText(shown, 25, 1, 7), " Name: ");
  // Columns 8 to 45 are 38 cells: 5 letters and 32 blanks fill the field to column 44, and column
  // 45 still shows the bar, at index 44 because the string counts from 0.
  EXPECT_EQ(RowText(shown, 25, 8, 45), "start" + RepeatChar(' ', 32) + bars_[44]);
  EXPECT_TRUE(RowHasAttr(shown, 25, 0x1F, 1, 44));
  EXPECT_NE(shown.at(45, 25).attr, 0x1F);
  EXPECT_EQ(shown.cursor_x, 13);  // just after the starting text
}

TEST_F(PromptLineTest, EnterGivesTheEditedTextAndEscTheStartingText) {
  EXPECT_EQ(Prompt("new\r"), "new");
  EXPECT_EQ(dialogue_.ExitKey, 0x0D);
  // Typed first so that getting "start" back proves Esc discards an edit.
  terminal_.Type("abc");
  terminal_.Type("\x1b");
  EXPECT_EQ(PromptLine(console_, renderer_, view_, dialogue_, "Name: ", "start"), "start");
  EXPECT_EQ(dialogue_.ExitKey, 0x1B);
}

TEST_F(PromptLineTest, ArrowEndsTheInputWithItsCode) {
  EXPECT_EQ(Prompt("\x1b[B"), "start");
  // The Down arrow's PC scan code, not a character.
  EXPECT_EQ(dialogue_.ExitKey, 0x50);
}

TEST_F(PromptLineTest, AfterwardsTheBarsAreBackAndTheCursorHidden) {
  Prompt("x\r");
  EXPECT_EQ(RowText(frame(), 25), bars_);
  EXPECT_FALSE(frame().cursor_visible);
  EXPECT_EQ(frame().cursor_x, 1);
  EXPECT_EQ(frame().cursor_y, 1);
  EXPECT_EQ(console_.screen().TextAttr(), view_.TextAttr);
}

}  // namespace
}  // namespace quire
