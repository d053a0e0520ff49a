#include "viewer/desk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "book/image_builder.h"
#include "console/keyboard.h"
#include "console/memory_terminal.h"
#include "tests/support/screen_text.h"
#include "tests/support/viewer_rig.h"

namespace quire {
namespace {

using testing::RowText;

class DeskTest : public ::testing::Test, protected testing::ViewerRig {
 protected:
  void SetUp() override {
    ImageBuilder builder;
    for (int i = 1; i <= 40; ++i) builder.AddLine("line " + std::to_string(i));
    image_ = builder.Build().image;
    view_.LineCount = book_.LineCount();
    renderer_.SelectScheme(0);
    renderer_.DrawStatusBars();
    renderer_.DrawPage();
  }
  Screen& screen() { return console_.screen(); }
  // An overlay that writes `text` at column 1 of row 5 and counts its drawings.
  auto Writer(const std::string& text, int& drawn) {
    return [this, text, &drawn] {
      screen().PutString(1, 5, 0x4E, text);
      ++drawn;
    };
  }
};

// The caller sees the key after the change of size only; by then the page and the bars are at the
// new size, with the overlays over them, the one opened last on top.
TEST_F(DeskTest, AChangeOfSizeIsNoKeyAndTheOverlaysComeBackInTheOrderOpened) {
  int first = 0, second = 0;
  const Desk::Overlay below = desk_.Open(Writer("first overlay", first));
  const Desk::Overlay above = desk_.Open(Writer("second", second));
  terminal_.ResizeTo({80, 30});
  terminal_.Type("k");
  EXPECT_EQ(desk_.NextKey(), (BiosKey{'k', false}));
  EXPECT_EQ(view_.ScreenRows, 30);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  const Frame& shown = terminal_.history().back();
  EXPECT_EQ(shown.rows, 30);
  EXPECT_EQ(RowText(shown, 5, 1, 13), "secondoverlay");  // the last opened over the first
  EXPECT_EQ(RowText(shown, 29, 1, 7), "line 28");  // the page fills the taller screen
  EXPECT_EQ(RowText(shown, 30, 1, 4), " L: ");
}

TEST_F(DeskTest, AClosedOverlayIsNotDrawnAgain) {
  int kept = 0, closed = 0;
  const Desk::Overlay stays = desk_.Open(Writer("kept", kept));
  { const Desk::Overlay goes = desk_.Open(Writer("closed", closed)); }
  terminal_.ResizeTo({80, 24});
  terminal_.Type("k");
  desk_.NextKey();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(RowText(terminal_.history().back(), 5, 1, 7), "kept 4 ");  // over the page's "line 4"
}

// Between the steps of a long command: a key waiting is read, nothing waits for one, and a change
// of size waiting is followed and shown at once, as no key read follows it.
TEST_F(DeskTest, AWaitingKeyIsReadWithoutWaitingAndAChangeOfSizeIsFollowedAndShown) {
  EXPECT_EQ(desk_.WaitingKey(), std::nullopt);
  int drawn = 0;
  const Desk::Overlay banner = desk_.Open(Writer("banner", drawn));
  terminal_.ResizeNow({80, 30});
  const int presents = terminal_.present_count();
  EXPECT_EQ(desk_.WaitingKey(), std::nullopt);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(terminal_.present_count(), presents + 1);
  EXPECT_EQ(terminal_.presented().rows, 30);
  EXPECT_EQ(RowText(terminal_.presented(), 5, 1, 6), "banner");
  terminal_.TypeNow("\x1b[B");
  EXPECT_EQ(desk_.WaitingKey(), (BiosKey{key::kDown, true}));
}

// A dialogue whose subject the new size took away ends without a key; otherwise the key comes.
TEST_F(DeskTest, NextKeyUnlessEndsAfterAChangeOfSizeThatEndedTheDialogue) {
  terminal_.ResizeTo({80, 30});
  terminal_.Type("k");
  EXPECT_EQ(desk_.NextKeyUnless([] { return true; }), std::nullopt);
  EXPECT_EQ(view_.ScreenRows, 30);
  EXPECT_EQ(desk_.NextKeyUnless([] { return true; }), (BiosKey{'k', false}));
}

}  // namespace
}  // namespace quire
