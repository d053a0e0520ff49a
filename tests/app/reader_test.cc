/*
 * Runs the reader over books built in memory, on a terminal that takes queued keys and records the
 * frames it is given. Initialise draws the first page, but opens the menu first when the book has
 * several sections and reads keys there itself, so keys for the menu are queued before it and keys
 * for the command loop before Run. Checks read either the reader's own screen or the recorded
 * frames, which differ while a drawn page is not yet presented.
 */
#include "app/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book/image_builder.h"
#include "console/memory_terminal.h"
#include "console/terminal_caps.h"
#include "text/strings.h"
#include "tests/console/present_checks.h"
#include "tests/support/ansi_interpreter.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using testing::RowHasAttr;
using testing::RowText;

BookImage MakeBook(int lines, int sections, uint8_t scheme = 10, uint8_t margin = 0) {
  ImageBuilder builder;
  builder.SetTitle("Reader Test");
  builder.SetSchemeNumber(scheme);
  builder.SetMarginWidth(margin);
  builder.SetOutputOptions(3);
  for (int i = 1; i <= lines; ++i) {
    if (sections > 0 && builder.SectionCount() < sections && (i - 1) % (lines / sections) == 0) {
      builder.StartSection("Part " + std::to_string(builder.SectionCount() + 1) + "   ");
    }
    builder.AddLine("line " + std::to_string(i));
  }
  ImageBuilder::Result result = builder.Build();
  EXPECT_TRUE(result.ok) << result.error;
  return result.image;
}

struct Session {
  explicit Session(BookImage book, TerminalSize size = {80, 25}, int colours = 16)
      : image(std::move(book)), terminal(size, colours), reader(terminal, image) {}
  // The reader works on this image and this terminal, not on copies, so both are declared before
  // it: they are built first and destroyed last.
  BookImage image;
  MemoryTerminal terminal;
  Reader reader;
  const Frame& frame() { return reader.screen().frame(); }
};

TEST(ReaderTest, StartsOnTheFirstPageInTheBooksScheme) {
  Session s(MakeBook(100, 1, 10, 2));
  ASSERT_TRUE(s.reader.Initialise({}));
  EXPECT_EQ(RowText(s.frame(), 1, 1, 11), "Reader Test");
  EXPECT_TRUE(RowHasAttr(s.frame(), 1, 0x90));
  EXPECT_EQ(RowText(s.frame(), 2, 1, 8), "  line 1");
  EXPECT_TRUE(RowHasAttr(s.frame(), 2, 0x1F));
  EXPECT_EQ(RowText(s.frame(), 25, 1, 14), " L:   23  23% ");
  EXPECT_EQ(s.reader.view().PromptAttr, 0x1F);
  EXPECT_EQ(s.reader.view().FoundAttr, 0x30);
  EXPECT_EQ(s.reader.view().VideoType, 3);
  EXPECT_TRUE(s.frame().bright_backgrounds);
  EXPECT_FALSE(s.frame().cursor_visible);
}

TEST(ReaderTest, ColourArgumentSelectsAndStoresTheScheme) {
  Session s(MakeBook(30, 0));
  ColourArgument colour;
  colour.scheme = 4;
  s.reader.Initialise(colour);
  // The chosen scheme is written into the book's image itself, in place of the 10 it was built
  // with.
  EXPECT_EQ(s.image.SchemeNumber(), 4);
  EXPECT_EQ(s.frame().at(1, 1).attr, 0x1E);
  EXPECT_EQ(s.reader.view().PromptAttr, 0x0F);
}

TEST(ReaderTest, MonochromeUsesSchemeZeroUnlessAnArgumentNamesOne) {
  Session plain(MakeBook(30, 0, 12), {80, 25}, 0);
  plain.reader.Initialise({});
  EXPECT_EQ(plain.frame().at(1, 1).attr, 0x70);
  EXPECT_EQ(plain.reader.view().PromptAttr, 0x0F);
  EXPECT_EQ(plain.reader.view().FoundAttr, 0x70);
  EXPECT_EQ(plain.reader.view().VideoType, 1);
  EXPECT_FALSE(plain.frame().bright_backgrounds);
  Session named(MakeBook(30, 0, 12), {80, 25}, 0);
  ColourArgument colour;
  colour.scheme = 5;
  named.reader.Initialise(colour);
  EXPECT_EQ(named.frame().at(1, 1).attr, 0x4F);
}

TEST(ReaderTest, EightColourTerminalIsAColourAdapterWithoutEgaOrVga) {
  Session s(MakeBook(30, 0), {80, 25}, 8);
  s.reader.Initialise({});
  // The type follows the terminal's colours: these tests expect 1 for none, 2 for 8 and 3 for 16.
  EXPECT_EQ(s.reader.view().VideoType, 2);
  EXPECT_TRUE(s.frame().bright_backgrounds);
}

TEST(ReaderTest, TallScreensShowMoreLines) {
  for (const int rows : {43, 50}) {
    Session s(MakeBook(100, 0), {80, rows});
    s.reader.Initialise({});
    EXPECT_EQ(s.reader.view().ScreenRows, rows);
    EXPECT_EQ(RowText(s.frame(), rows - 1, 1, 8), "line " + std::to_string(rows - 2) + (rows - 2 < 100 ? " " : ""));
    EXPECT_EQ(RowText(s.frame(), rows, 1, 3), " L:");
  }
}

TEST(ReaderTest, BookWithSectionsOpensOnTheMenuAndEscLeavesTheViewAtLineOne) {
  Session s(MakeBook(100, 4));
  s.terminal.Type("\x1b");
  ASSERT_TRUE(s.reader.Initialise({}));
  // After the Esc the page is drawn on the reader's screen but not presented yet, so the last
  // recorded frame is still the menu.
  const Frame& menu = s.terminal.history().back();
  EXPECT_EQ(menu.at(1, 1).ch, 0xDA);  // the frame round the whole screen
  EXPECT_EQ(s.reader.view().TopLine, 1);
  EXPECT_EQ(RowText(s.frame(), 2, 1, 7), "line 1 ");
}

TEST(ReaderTest, QInTheMenuAtStartEndsTheReader) {
  Session s(MakeBook(100, 4));
  s.terminal.Type("q");
  EXPECT_FALSE(s.reader.Initialise({}));
}

TEST(ReaderTest, ShutdownLeavesABlankScreenWithTheCursorAndBlinking) {
  Session s(MakeBook(30, 0));
  s.reader.Initialise({});
  s.reader.Shutdown();
  const Frame& shown = s.terminal.presented();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(shown, row), RepeatChar(' ', 80));
    EXPECT_TRUE(RowHasAttr(shown, row, 0x07));
  }
  EXPECT_TRUE(shown.cursor_visible);
  EXPECT_FALSE(shown.bright_backgrounds);
}

// Ctrl-Z stops the reader (the terminal records the stop) and, once it goes on, the page is drawn
// again whole: the frame after the stop, sent alone to a blank terminal, shows the page as it was.
TEST(ReaderTest, CtrlZStopsAndThePageIsDrawnAgainWhole) {
  Session s(MakeBook(100, 1));
  s.terminal.RenderWith(XtermCaps());
  ASSERT_TRUE(s.reader.Initialise({}));
  s.terminal.Type("\x1b[6~");
  s.terminal.Type("\x1a");
  s.terminal.Type("q");
  s.reader.Run();
  const std::vector<std::string>& events = s.terminal.events();
  const auto stop = std::find(events.begin(), events.end(), "stop");
  ASSERT_NE(stop, events.end());
  // The number of frames before the stop is also the index of the first frame after it.
  const size_t frames_before = static_cast<size_t>(std::count(events.begin(), stop, "present"));
  ASSERT_GE(frames_before, 1u);
  ASSERT_GT(s.terminal.history().size(), frames_before);
  const Frame& before = s.terminal.history()[frames_before - 1];
  const Frame& after = s.terminal.history()[frames_before];
  EXPECT_EQ(RowText(before, 2, 1, 8), "line 23 ");
  EXPECT_EQ(RowText(after, 2, 1, 8), "line 23 ");
  size_t offset = 0;
  for (size_t i = 0; i < frames_before; ++i) offset += s.terminal.frame_bytes()[i];
  testing::AnsiInterpreter blank(80, 25);
  // Only the one frame's bytes are fed, starting where the earlier frames' bytes end: a frame sent
  // as changes alone would leave cells of the blank terminal unset.
  blank.Feed(std::string_view(s.terminal.written()).substr(offset, s.terminal.frame_bytes()[frames_before]));
  EXPECT_TRUE(present_checks::Shows(blank, before, {16, true}));
}

// The help window lists X where a line of the book names a program, wherever the line is.
TEST(ReaderTest, TheHelpWindowListsXOnlyForABookWithProgramLines) {
  for (const bool programs : {false, true}) {
    ImageBuilder builder;
    builder.SetTitle("Programs");
    builder.SetOutputOptions(0);
    for (int i = 1; i <= 60; ++i) builder.AddLine("line " + std::to_string(i));
    builder.AddLine(programs ? "[X:/bin/true]Run it" : "[X no colon]");
    Session s(builder.Build().image);
    ASSERT_TRUE(s.reader.Initialise({}));
    s.terminal.Type("\x1bOP");
    s.terminal.Type("x");  // closes the window, and is not X
    s.terminal.Type("q");
    s.reader.Run();
    // The last frame is the page shown again once the window closed; the one before it is the
    // window.
    const Frame& shown = s.terminal.history()[s.terminal.history().size() - 2];
    std::vector<std::string> keys;
    for (int y = 2; y <= 24; ++y) keys.push_back(RowText(shown, y, 12, 18));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "X      "), programs ? 1 : 0) << programs;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Alt-C  "), 1) << programs;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "P      "), 0) << programs;
    EXPECT_EQ(RowText(s.frame(), 2, 1, 7), "line 1 ");
  }
}

TEST(ReaderTest, MenuTitlesArePaddedAtStart) {
  Session s(MakeBook(30, 0));
  s.reader.Initialise({});
  EXPECT_EQ(s.reader.book().MenuTitleWidth(), 0);
  Session t(MakeBook(30, 1));
  t.reader.Initialise({});
  EXPECT_EQ(t.reader.book().MenuTitleWidth(), 6);  // "Part 1" without its trailing blanks
}

}  // namespace
}  // namespace quire
