/*
 * Feeds the bytes RenderFrame produces to an ANSI interpreter and compares the screen it ends up
 * with against the frame. The usual course is a whole frame first, rendered with no previous
 * frame, then differences fed to the same interpreter, so the previous frame passed in must be the
 * one the interpreter already shows. Where the exact output or its length matters, the bytes
 * themselves are checked. The random frames come from fixed seeds, so a failing step can be
 * repeated.
 */
#include "console/present.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "tests/console/present_checks.h"
#include "tests/support/ansi_interpreter.h"

namespace quire {
namespace {

using testing::AnsiInterpreter;
using testing::ColourMode;
using testing::Sgr;
using namespace present_checks;

TEST(RenderFrameTest, WholeFrameFromNothingShowsEveryCell) {
  for (const ColourMode mode : kModes) {
    SCOPED_TRACE(ModeName(mode));
    Rng rng(7);
    const Frame frame = RandomFrame(rng, 25, mode.bright_backgrounds);
    AnsiInterpreter term(80, 25);
    // Leaves text on the screen and reverse video on red switched on; a whole frame may rely on
    // neither the cells nor the rendition it finds.
    term.Feed("garbage left by another program\r\n\x1b[7;41m");
    const std::string bytes = RenderFrame(nullptr, frame, {}, CapsFor(mode));
    term.Feed(bytes);
    EXPECT_TRUE(Shows(term, frame, mode));
    EXPECT_TRUE(OnlyPrintableAndEscapes(bytes));
    // With autowrap off, a character in the last column does not carry the cursor to the next
    // line.
    EXPECT_FALSE(term.autowrap());
  }
}

TEST(RenderFrameTest, RandomChangesAreAllSent) {
  for (const ColourMode mode : kModes) {
    SCOPED_TRACE(ModeName(mode));
    // The seed depends on the depth alone, so the two modes of 16 colours get the same cells and
    // differ only in what bit seven means.
    Rng rng(1234 + static_cast<uint32_t>(mode.colours));
    const TerminalCaps caps = CapsFor(mode);
    Frame last = RandomFrame(rng, 25, mode.bright_backgrounds);
    AnsiInterpreter term(80, 25);
    term.Feed(RenderFrame(nullptr, last, {}, caps));
    for (int i = 0; i < 400; ++i) {
      Frame next = last;
      Mutate(rng, next);
      const std::string bytes = RenderFrame(&last, next, {}, caps);
      term.Feed(bytes);
      // An assertion that stops the test, since each later step would build on a screen that is
      // already wrong.
      ASSERT_TRUE(Shows(term, next, mode)) << "step " << i;
      ASSERT_TRUE(OnlyPrintableAndEscapes(bytes)) << "step " << i;
      last = next;
    }
  }
}

TEST(RenderFrameTest, ScrolledFramesArriveExactlyWithOrWithoutBackgroundErase) {
  for (const ColourMode mode : kModes) {
    for (const bool bce : {true, false}) {
      SCOPED_TRACE(ModeName(mode) + (bce ? ", bce" : ", no bce"));
      Rng rng(99);
      // The writer and the interpreter must be told the same about background erase. Without it,
      // rows scrolled in appear in the default colours, and the writer has to paint their
      // background itself.
      const TerminalCaps caps = CapsFor(mode, true, bce);
      Frame last = RandomFrame(rng, 25, mode.bright_backgrounds);
      AnsiInterpreter term(80, 25, bce);
      term.Feed(RenderFrame(nullptr, last, {}, caps));
      for (int i = 0; i < 200; ++i) {
        Frame next = last;
        std::vector<ScrollOp> ops;
        RandomScrolls(rng, next, ops);
        // Done after the scrolls, so `ops` explains only part of the change and the rest has to be
        // found by comparing cells.
        if (rng.OneIn(2)) Mutate(rng, next);
        term.Feed(RenderFrame(&last, next, ops, caps));
        ASSERT_TRUE(Shows(term, next, mode)) << "step " << i;
        last = next;
      }
    }
  }
}

// A line of text as a book might have it: words that differ from line to line.
std::string BookLine(int line) {
  static constexpr const char* kWords[] = {"the", "reader", "shows", "a", "page", "of", "text", "while",
                                           "every", "line", "moves", "up", "when", "scrolled", "down"};
  // Seeded with the line number, so a line has the same text on whichever page it appears. The
  // engine's sequence is fixed by the C++ standard, and taking it modulo the word count avoids the
  // distributions, whose results vary between libraries.
  std::mt19937 engine(static_cast<uint32_t>(line));
  std::string text;
  while (text.size() < 60) {
    text += kWords[engine() % std::size(kWords)];
    text += ' ';
  }
  return text;
}

// A page of text: title bar, text rows, status bar.
Frame Page(int first_line) {
  Frame frame(25);
  for (int x = 1; x <= kScreenColumns; ++x) {
    frame.at(x, 1) = {' ', 0x70};
    frame.at(x, 25) = {' ', 0x70};
  }
  for (int y = 2; y <= 24; ++y) {
    const std::string text = BookLine(first_line + y - 2);
    for (int x = 1; x <= kScreenColumns; ++x) {
      const size_t i = static_cast<size_t>(x - 1);
      frame.at(x, y) = {static_cast<uint8_t>(i < text.size() ? text[i] : ' '), 0x1F};
    }
  }
  return frame;
}

TEST(RenderFrameTest, AOneRowScrollCostsFarFewerBytesThanARedraw) {
  const Frame last = Page(1);
  Frame next = last;
  const ScrollOp op{2, 24, 1};
  ApplyScroll(next, op, {' ', 0x1F});
  const Frame wanted = Page(2);
  // The scroll leaves only row 24 blank, between the text and the status bar; with its new line
  // filled in, the frame must equal Page(2), or the byte counts below would compare different
  // pictures.
  for (int x = 1; x <= kScreenColumns; ++x) next.at(x, 24) = wanted.at(x, 24);
  ASSERT_EQ(next, wanted);

  const TerminalCaps caps = CapsFor({16, true});
  const std::string scrolled = RenderFrame(&last, next, std::vector<ScrollOp>{op}, caps);
  const std::string redrawn = RenderFrame(nullptr, next, {}, caps);
  // Rows that moved are found to have moved even when no scroll was recorded.
  const std::string diffed = RenderFrame(&last, next, {}, caps);
  EXPECT_LT(scrolled.size() * 8, redrawn.size());
  EXPECT_LT(diffed.size() * 8, redrawn.size());

  AnsiInterpreter term(80, 25);
  term.Feed(RenderFrame(nullptr, last, {}, caps));
  term.Feed(scrolled);
  EXPECT_TRUE(Shows(term, next, {16, true}));
}

TEST(RenderFrameTest, NothingChangedSendsNothing) {
  Rng rng(5);
  const Frame frame = RandomFrame(rng, 25, true);
  EXPECT_EQ(RenderFrame(&frame, frame, {}, CapsFor({16, true})), "");
}

TEST(RenderFrameTest, CursorChangesAloneSendOnlyTheCursor) {
  Frame last(25);
  last.cursor_visible = true;
  last.cursor_x = 3;
  last.cursor_y = 4;
  Frame moved = last;
  moved.cursor_x = 10;
  moved.cursor_y = 5;
  Frame hidden = last;
  hidden.cursor_visible = false;
  const TerminalCaps caps = CapsFor({16, true});
  EXPECT_EQ(RenderFrame(&last, moved, {}, caps), "\x1b[5;10H");
  EXPECT_EQ(RenderFrame(&last, hidden, {}, caps), "\x1b[?25l");
  // The position is sent although both frames have the same one: a hidden cursor may stand
  // anywhere, so it is placed before it is shown.
  EXPECT_EQ(RenderFrame(&hidden, last, {}, caps), "\x1b[4;3H\x1b[?25h");
}

// The low four bits are the foreground, the next three the background, and bit seven is blink or a
// bright background by the mode. The PC numbers blue 1 and red 4, ANSI the other way round, so
// 0x1F becomes 97 on 44. 0xCE shows the choices: background 101 with 16 colours, 41 with blink if
// bit seven blinks, and with eight colours and bright backgrounds the dark 41, with bold for the
// bright foreground.
TEST(RenderFrameTest, AttributesMapToTheRenditionsOfEachDisplay) {
  const struct {
    uint8_t attr;
    ColourMode mode;
    Sgr sgr;
  } cases[] = {
      {0x07, {16, true}, {.fg = 37, .bg = 40}},
      {0x1F, {16, true}, {.fg = 97, .bg = 44}},
      {0x06, {16, true}, {.fg = 33, .bg = 40}},  // brown is ANSI yellow
      {0x4E, {16, true}, {.fg = 93, .bg = 41}},
      {0xCE, {16, true}, {.fg = 93, .bg = 101}},
      {0xCE, {16, false}, {.fg = 93, .bg = 41, .blink = true}},
      {0x0C, {8, true}, {.fg = 31, .bg = 40, .bold = true}},
      {0xCE, {8, true}, {.fg = 33, .bg = 41, .bold = true}},  // never blinking
      {0x97, {8, false}, {.fg = 37, .bg = 44, .blink = true}},
      {0x07, {0, false}, {}},
      {0x17, {0, false}, {}},
      {0x0F, {0, false}, {.bold = true}},
      {0x1F, {0, false}, {.bold = true}},
      {0x01, {0, false}, {.underline = true}},
      {0x09, {0, false}, {.bold = true, .underline = true}},
      {0x70, {0, false}, {.reverse = true}},
      {0x78, {0, false}, {.bold = true, .reverse = true}},
      {0xF0, {0, false}, {.blink = true, .reverse = true}},
      {0x87, {0, false}, {.blink = true}},
      {0x87, {0, true}, {}},
      {0x00, {0, false}, {.conceal = true}},
      {0x08, {0, false}, {.conceal = true}},
      {0x77, {0, false}, {.reverse = true, .conceal = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("attribute " + std::to_string(c.attr) + ", " + ModeName(c.mode));
    Frame frame(25);
    frame.bright_backgrounds = c.mode.bright_backgrounds;
    frame.at(1, 1) = {'A', c.attr};
    AnsiInterpreter term(80, 25);
    term.Feed(RenderFrame(nullptr, frame, {}, CapsFor(c.mode)));
    EXPECT_EQ(term.At(1, 1).sgr, c.sgr);
  }
}

// The cells of both frames are equal and only the flag differs, so a comparison of cells alone
// would send nothing and leave the X blinking.
TEST(RenderFrameTest, ChangingTheMeaningOfBitSevenRedrawsTheBlinkingCells) {
  Frame blinking(25);
  blinking.at(5, 5) = {'X', 0xCE};
  Frame bright = blinking;
  bright.bright_backgrounds = true;
  const TerminalCaps caps = CapsFor({16, true});
  AnsiInterpreter term(80, 25);
  term.Feed(RenderFrame(nullptr, blinking, {}, caps));
  EXPECT_TRUE(term.At(5, 5).sgr.blink);
  term.Feed(RenderFrame(&blinking, bright, {}, caps));
  EXPECT_TRUE(Shows(term, bright, {16, true}));
}

// Byte b lands in column b % 80 + 1 of row b / 80 + 1, so the 256 bytes fill three rows and 16
// cells of the fourth.
Frame AllBytes() {
  Frame frame(25);
  for (int b = 0; b < 256; ++b) frame.cells[static_cast<size_t>(b)] = {static_cast<uint8_t>(b), 0x07};
  return frame;
}

TEST(RenderFrameTest, EveryGlyphArrivesAsItsCharacter) {
  const Frame frame = AllBytes();
  AnsiInterpreter term(80, 25);
  term.Feed(RenderFrame(nullptr, frame, {}, CapsFor({16, true})));
  EXPECT_TRUE(Shows(term, frame, {16, true}));
}

TEST(RenderFrameTest, WithoutUtf8LineDrawingUsesTheAlternateSetAndTheRestAscii) {
  const Frame frame = AllBytes();
  const TerminalCaps caps = CapsFor({16, true}, false);
  const std::string bytes = RenderFrame(nullptr, frame, {}, caps);
  for (const char c : bytes) ASSERT_LT(static_cast<uint8_t>(c), 0x80);
  AnsiInterpreter term(80, 25);
  term.Feed(bytes);
  ASSERT_TRUE(term.unknown().empty()) << term.unknown()[0];
  // Were the alternate set left on, the letters of the next output would be drawn as line pieces.
  EXPECT_FALSE(term.in_acs());
  for (int b = 0; b < 256; ++b) {
    const AnsiInterpreter::ScreenCell& cell = term.At(b % 80 + 1, b / 80 + 1);
    std::optional<char> acs = Cp437AcsName(static_cast<uint8_t>(b));
    if (acs && caps.acs_pairs.find(*acs) == std::string::npos) acs.reset();  // xterm lacks a few
    EXPECT_EQ(cell.acs, acs.has_value()) << "byte " << b;
    EXPECT_EQ(cell.raw, acs ? *acs : Cp437Ascii(static_cast<uint8_t>(b))) << "byte " << b;
  }
  // 0xC9 is 201, so it stands in column 42 of row 3. The alternate set has single lines only,
  // which is why a double corner comes back as the single one.
  EXPECT_EQ(term.At(0xC9 % 80 + 1, 0xC9 / 80 + 1).ch, 0xDA);  // ╔ drawn as ┌
}

// Here the enabling string loads line drawing into the second character set, and the bytes 0x0E
// and 0x0F only switch to it and back. Unless the whole frame sends that string first, the switch
// would select a set without line drawing. The corner beside a letter tests both directions.
TEST(RenderFrameTest, ShiftOutAlternateSetIsEnabledOnAWholeFrame) {
  TerminalCaps caps = CapsFor({16, true}, false);
  caps.enable_acs = "\x1b(B\x1b)0";
  caps.enter_acs = "\x0e";
  caps.exit_acs = "\x0f";
  Frame frame(25);
  frame.at(1, 1) = {0xDA, 0x07};
  frame.at(2, 1) = {'A', 0x07};
  AnsiInterpreter term(80, 25);
  term.Feed(RenderFrame(nullptr, frame, {}, caps));
  EXPECT_TRUE(term.At(1, 1).acs);
  EXPECT_EQ(term.At(1, 1).ch, 0xDA);
  EXPECT_FALSE(term.At(2, 1).acs);
  EXPECT_FALSE(term.in_acs());
}

TEST(RenderFrameTest, TheBottomRightCellNeverScrollsTheScreen) {
  const TerminalCaps caps = CapsFor({16, true});
  Frame last(25);
  Frame next = last;
  for (int x = 1; x <= kScreenColumns; ++x) next.at(x, 25) = {'#', 0x4F};
  next.at(80, 24) = {'@', 0x1E};
  for (const bool visible : {false, true}) {
    next.cursor_visible = visible;
    AnsiInterpreter term(80, 25);
    term.Feed("\x1b[?7h");  // even with autowrap on, as another program may leave it
    term.Feed(RenderFrame(nullptr, last, {}, caps));
    // The whole frame has just turned autowrap off; turning it on again makes the difference cope
    // with it alone, as Shows fails on any scroll caused by text.
    term.Feed("\x1b[?7h");
    term.Feed(RenderFrame(&last, next, {}, caps));
    EXPECT_TRUE(Shows(term, next, {16, true}));
  }
}

TEST(RenderFrameTest, AWiderTerminalShowsTheFrameAtItsLeftAndDefaultColoursBeyond) {
  const TerminalCaps caps = CapsFor({16, true});
  const Frame last = Page(1);
  Frame next = last;
  // Up three rows, then down one, with blue blanks scrolled in. A terminal scrolls and erases its
  // full width, so blue could spread into columns 81 to 120, which must stay in default colours.
  const std::vector<ScrollOp> ops = {{2, 24, 3}, {2, 24, -1}};
  for (const ScrollOp& op : ops) ApplyScroll(next, op, {' ', 0x1F});
  AnsiInterpreter term(120, 25);
  term.Feed(RenderFrame(nullptr, last, {}, caps));
  term.Feed(RenderFrame(&last, next, ops, caps));
  EXPECT_TRUE(Shows(term, next, {16, true}));
  for (int y = 1; y <= 25; ++y) {
    for (int x = 81; x <= 120; ++x) {
      ASSERT_TRUE(term.At(x, y).erased && term.At(x, y).sgr == Sgr{}) << "cell (" << x << ", " << y << ")";
    }
  }
}

TEST(RenderFrameTest, SynchronizedOutputWrapsEachFrame) {
  TerminalCaps caps = CapsFor({16, true});
  caps.synchronized_output = true;
  Frame last(25);
  Frame next = last;
  next.at(3, 3) = {'x', 0x07};
  const std::string bytes = RenderFrame(&last, next, {}, caps);
  EXPECT_EQ(bytes.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(bytes.ends_with("\x1b[?2026l"));
  AnsiInterpreter term(80, 25);
  term.Feed(RenderFrame(nullptr, last, {}, caps));
  term.Feed(bytes);
  EXPECT_EQ(term.sync_frames(), 2);
  EXPECT_TRUE(Shows(term, next, {16, true}));
  caps.synchronized_output = false;
  EXPECT_EQ(RenderFrame(&last, next, {}, caps).find("2026"), std::string::npos);
}

TEST(RenderFrameTest, AWholeFrameSetsTheUnderlineCursorWhereTheTerminalCan) {
  TerminalCaps caps = CapsFor({16, true});
  Frame frame(25);
  frame.cursor_visible = true;
  for (const bool can : {true, false}) {
    caps.cursor_shape = can;
    AnsiInterpreter term(80, 25);
    term.Feed(RenderFrame(nullptr, frame, {}, caps));
    // 4 is the steady underline in the terminal's cursor style numbers; -1 is what the interpreter
    // reports when no style was sent.
    EXPECT_EQ(term.cursor_shape(), can ? 4 : -1);
    EXPECT_TRUE(term.cursor_visible());
  }
}

TEST(RenderFrameTest, AFrameOfAnotherHeightIsSentWhole) {
  const TerminalCaps caps = CapsFor({16, true});
  Rng rng(3);
  const Frame small = RandomFrame(rng, 25, true);
  const Frame tall = RandomFrame(rng, 30, true);
  AnsiInterpreter term(80, 30);
  term.Feed(RenderFrame(nullptr, small, {}, caps));
  // The scroll was recorded for 25 rows and the previous frame has no rows 26 to 30 to compare
  // with, so neither can be used for the taller frame.
  term.Feed(RenderFrame(&small, tall, std::vector<ScrollOp>{{1, 25, 1}}, caps));
  EXPECT_TRUE(Shows(term, tall, {16, true}));
}

TEST(RenderFrameTest, ScrollsOutsideTheFrameOrOfNothingAreHarmless) {
  const TerminalCaps caps = CapsFor({16, true});
  Rng rng(11);
  const Frame last = RandomFrame(rng, 25, true);
  // In turn: a region of one row, one whose top is below its bottom, a move by nothing, regions
  // reaching past the last and before the first row, and a move by more rows than the frame has.
  // ApplyScroll and RenderFrame have to agree on each, since what the first makes of `next` is
  // what the second must put on the screen.
  const std::vector<ScrollOp> ops = {{5, 5, 1}, {9, 3, 1}, {2, 10, 0}, {20, 40, 2}, {-3, 4, -1}, {1, 25, 99}};
  Frame next = last;
  for (const ScrollOp& op : ops) ApplyScroll(next, op, {' ', 0x07});
  AnsiInterpreter term(80, 25);
  term.Feed(RenderFrame(nullptr, last, {}, caps));
  term.Feed(RenderFrame(&last, next, ops, caps));
  EXPECT_TRUE(Shows(term, next, {16, true}));
}

}  // namespace
}  // namespace quire
