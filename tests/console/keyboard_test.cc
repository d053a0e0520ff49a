#include "console/keyboard.h"
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/memory_terminal.h"
#include "text/strings.h"
#include "tests/console/keyboard_fixture.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using namespace keyboard_fixture;
using testing::RowAttrs;
using testing::RowText;

// --- KeyRead, KeyPressed, resizes ----------------------------------------------------------

TEST(KeyReadTest, PresentsTheScreenBeforeWaitingButNotBeforeAKeyAlreadyThere) {
  KeyboardFixture f;
  f.screen.PutString(1, 1, 0x1F, "shown");
  f.terminal.Type("a");
  f.terminal.Type("b");
  EXPECT_EQ(f.keyboard.KeyRead(), 'a');
  EXPECT_EQ(f.terminal.present_count(), 0);
  EXPECT_EQ(f.keyboard.KeyRead(), 'b');
  EXPECT_EQ(f.terminal.present_count(), 1);
  EXPECT_EQ(RowText(f.terminal.presented(), 1, 1, 5), "shown");
  EXPECT_EQ(f.terminal.waits, (std::vector<int>{0, 0, -1}));
}

TEST(KeyReadTest, KeysArrivingTogetherShareAFrameButNoFrameWaitsLongerThanTheInterval) {
  KeyboardFixture f;
  f.terminal.Type(std::string(100, 'x'));
  f.terminal.Type("y");
  for (int i = 0; i < 100; ++i) {
    f.screen.PutString(1, 1, 0x07, std::to_string(i));
    EXPECT_EQ(f.keyboard.KeyRead(), 'x');
    if (i == 50) f.terminal.AdvanceClock(16);  // the work for the keys took that long
  }
  EXPECT_EQ(f.terminal.present_count(), 1);  // held back for 16 ms, then shown
  EXPECT_EQ(RowText(f.terminal.presented(), 1, 1, 2), "51");
  EXPECT_EQ(f.keyboard.KeyRead(), 'y');
  EXPECT_EQ(f.terminal.present_count(), 2);
  EXPECT_EQ(RowText(f.terminal.presented(), 1, 1, 2), "99");
}

TEST(KeyReadTest, TheUpArrowAndTheLetterHShareACodeButNotTheFlag) {
  KeyboardFixture f;
  f.terminal.Type("\x1b[AH");
  static_assert(key::kUp == 'H');
  EXPECT_EQ(f.keyboard.KeyRead(), key::kUp);
  EXPECT_TRUE(f.keyboard.ExtendedKey());
  EXPECT_EQ(f.keyboard.KeyRead(), 'H');
  EXPECT_FALSE(f.keyboard.ExtendedKey());
}

TEST(KeyReadTest, ALoneEscIsTheEscKeyAfterTheShortDelay) {
  KeyboardFixture f;
  f.terminal.Type("\x1b");
  f.terminal.Type("n");
  EXPECT_EQ(f.keyboard.KeyRead(), key::kEsc);
  EXPECT_FALSE(f.keyboard.ExtendedKey());
  EXPECT_EQ(f.terminal.waits, (std::vector<int>{0, 25}));
  EXPECT_EQ(f.keyboard.KeyRead(), 'n');
}

TEST(KeyReadTest, EscWithAKeyInTheSameBurstIsAlt) {
  KeyboardFixture f;
  f.terminal.Type("\x1bn");
  EXPECT_EQ(f.keyboard.KeyRead(), 0x31);
  EXPECT_TRUE(f.keyboard.ExtendedKey());
}

TEST(KeyReadTest, SequencesSplitAcrossReadsDecodeWhole) {
  KeyboardFixture f;
  f.terminal.one_byte_reads = true;
  f.terminal.Type("\x1b[1;5C\x1b" "x\x1b[21;3~\xc3\xa9\x1b");
  const std::vector<BiosKey> expected = {{0x74, true}, {0x2D, true}, {0x71, true}, {0x82, false}, {0x1B, false}};
  for (const BiosKey& key : expected) {
    EXPECT_EQ(f.keyboard.KeyRead(), key.code);
    EXPECT_EQ(f.keyboard.ExtendedKey(), key.extended);
  }
  EXPECT_FALSE(f.keyboard.KeyPressed());
}

TEST(KeyReadTest, ASequenceCutOffByTheDelayIsDroppedNotMisread) {
  KeyboardFixture f;
  f.terminal.Type("\x1b[1;");
  EXPECT_FALSE(f.keyboard.KeyPressed());
  f.terminal.Type("5C");
  EXPECT_EQ(f.keyboard.KeyRead(), '5');
  EXPECT_EQ(f.keyboard.KeyRead(), 'C');
  EXPECT_FALSE(f.keyboard.ExtendedKey());
}

TEST(KeyReadTest, AResizeGivesTheResizeKeyAndSetsTheFlagOnce) {
  KeyboardFixture f;
  f.terminal.ResizeTo({80, 43});
  f.terminal.Type("q");
  EXPECT_FALSE(f.keyboard.TakeResize());
  EXPECT_EQ(f.keyboard.KeyRead(), kResizeKey);
  EXPECT_TRUE(f.keyboard.ExtendedKey());
  EXPECT_TRUE(f.keyboard.TakeResize());
  EXPECT_FALSE(f.keyboard.TakeResize());
  EXPECT_EQ(f.keyboard.KeyRead(), 'q');
  EXPECT_FALSE(f.keyboard.ExtendedKey());
}

// Ctrl-Z never reaches the caller: it stops the reader, in its turn after the keys typed before
// it, and what follows is a change of size, so that the caller draws the whole screen again.
// Ctrl-C is an ordinary key.
TEST(KeyReadTest, CtrlZStopsTheReaderAndTheWholeScreenIsDrawnAgainButCtrlCIsAKey) {
  KeyboardFixture f;
  f.terminal.Type("\x03" "a\x1a");
  f.terminal.Type("b");
  EXPECT_EQ(f.keyboard.KeyRead(), 0x03);
  EXPECT_FALSE(f.keyboard.ExtendedKey());
  EXPECT_EQ(f.keyboard.KeyRead(), 'a');
  EXPECT_TRUE(f.terminal.events().empty());
  const int invalidations = f.terminal.invalidations();
  EXPECT_EQ(f.keyboard.KeyRead(), kResizeKey);
  EXPECT_TRUE(f.keyboard.ExtendedKey());
  EXPECT_TRUE(f.keyboard.TakeResize());
  EXPECT_EQ(f.terminal.events(), std::vector<std::string>{"stop"});
  EXPECT_EQ(f.terminal.invalidations(), invalidations + 1);
  EXPECT_EQ(f.keyboard.KeyRead(), 'b');
  EXPECT_EQ(f.terminal.events(), (std::vector<std::string>{"stop", "present"}));
}

// A stop while the caller only looks whether a key waits (a long search, a file being written):
// the same change of size, no Ctrl-Z.
TEST(KeyPressedTest, ACtrlZWhileLookingForAKeyStopsAndGivesTheChangeOfSize) {
  KeyboardFixture f;
  f.terminal.Type("\x1a");
  EXPECT_TRUE(f.keyboard.KeyPressed());
  EXPECT_EQ(f.terminal.events(), std::vector<std::string>{"stop"});
  EXPECT_EQ(f.keyboard.KeyRead(), kResizeKey);
  EXPECT_TRUE(f.keyboard.ExtendedKey());
  EXPECT_FALSE(f.keyboard.KeyPressed());
}

// The terminal's answers among the keys go to the terminal and are no keys, however the reads
// cut them.
TEST(KeyReadTest, TheTerminalsAnswersGoToTheTerminal) {
  KeyboardFixture f;
  f.terminal.one_byte_reads = true;
  f.terminal.Type("\x1b[?2026;2$yY");
  EXPECT_EQ(f.keyboard.KeyRead(), 'Y');
  EXPECT_EQ(f.terminal.events(), (std::vector<std::string>{"present", "report:mode 2026=2"}));
  EXPECT_FALSE(f.keyboard.KeyPressed());
}

// A terminal whose looks are costly is asked at most once an interval while no key comes; a key
// typed meanwhile is seen at the first look after the interval, and a key found ends the spell.
TEST(KeyPressedTest, AfterALookThatFoundNoKeyTheTerminalIsAskedAgainOnlyAfterItsInterval) {
  KeyboardFixture f;
  f.terminal.SetInputLookInterval(std::chrono::milliseconds(1));
  EXPECT_FALSE(f.keyboard.KeyPressed());
  const size_t looks = f.terminal.waits.size();
  f.terminal.TypeNow("a");
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(f.keyboard.KeyPressed());
  EXPECT_EQ(f.terminal.waits.size(), looks);
  f.terminal.AdvanceClock(1);
  EXPECT_TRUE(f.keyboard.KeyPressed());
  EXPECT_EQ(f.keyboard.KeyRead(), 'a');
  f.terminal.TypeNow("b");
  EXPECT_TRUE(f.keyboard.KeyPressed());  // the read began a new spell: the first look asks
  EXPECT_EQ(f.keyboard.KeyRead(), 'b');
}

TEST(KeyPressedTest, TellsWhetherAKeyWaitsWithoutWaitingForOne) {
  KeyboardFixture f;
  EXPECT_FALSE(f.keyboard.KeyPressed());
  f.terminal.Type("x\x1b[B");
  EXPECT_TRUE(f.keyboard.KeyPressed());
  EXPECT_TRUE(f.keyboard.KeyPressed());  // the key stays for KeyRead
  EXPECT_EQ(f.keyboard.KeyRead(), 'x');
  EXPECT_TRUE(f.keyboard.KeyPressed());
  EXPECT_EQ(f.keyboard.KeyRead(), key::kDown);
  EXPECT_FALSE(f.keyboard.KeyPressed());
  for (const int wait : f.terminal.waits) EXPECT_GE(wait, 0);
}

TEST(KeyPressedTest, SeesALoneEscOnceTheDelayHasPassed) {
  KeyboardFixture f;
  f.terminal.Type("\x1b");
  EXPECT_TRUE(f.keyboard.KeyPressed());
  EXPECT_EQ(f.keyboard.KeyRead(), key::kEsc);
  EXPECT_FALSE(f.keyboard.ExtendedKey());
}

TEST(KeyReadTest, APasteOfThousandsOfKeysArrivesWhole) {
  KeyboardFixture f;
  std::string paste;
  for (int i = 0; i < 5000; ++i) paste += static_cast<char>('a' + i % 26);
  f.terminal.Type(paste);
  std::string read;
  for (int i = 0; i < 5000; ++i) read += static_cast<char>(f.keyboard.KeyRead());
  EXPECT_EQ(read, paste);
  EXPECT_FALSE(f.keyboard.KeyPressed());
}

}  // namespace
}  // namespace quire
