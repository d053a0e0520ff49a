#include "viewer/command_loop.h"

#include <gtest/gtest.h>

#include "tests/support/viewer_rig.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "book/image_builder.h"
#include "book/line_decoder.h"
#include "console/memory_terminal.h"
#include "text/strings.h"
#include "tests/book/book_builders.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using testing::RowHasAttr;
using testing::RowText;

using key::kAltC, key::kDown, key::kEnd, key::kHome, key::kLeft, key::kPgDn, key::kPgUp, key::kRight,
    key::kShiftF1, key::kShiftTab, key::kUp;

class RecordingHandlers : public CommandHandlers {
 public:
  // Records whether each find was a repeat; a prompted find takes its text unless told otherwise.
  bool FindText(FindMode mode) override {
    finds.push_back(mode == FindMode::Repeat);
    return mode == FindMode::Repeat || prompt_taken;
  }
  bool SearchTextEmpty() const override { return search_text_empty; }
  void SendToFile() override { ++sends; }
  void PrintBook() override { ++prints; }
  void SelectProgram() override { ++programs; }
  bool BookHasProgramLines() override { return program_lines; }
  std::vector<bool> finds;
  bool program_lines = false;
  bool prompt_taken = true;
  bool search_text_empty = true;
  int sends = 0, prints = 0, programs = 0;
};

// A whole viewer on an in-memory terminal of `rows` rows, over a book of `lines` numbered lines.
class Viewer : public testing::ViewerRig {
 public:
  Viewer(int rows, int lines, int colours = 16, uint8_t output_options = 3, int sections = 0)
      : ViewerRig({80, rows}, colours) {
    ImageBuilder builder;
    builder.SetOutputOptions(output_options);
    builder.SetTitle("Test");
    builder.AddInfoLine("Info one");
    builder.AddInfoLine("Second info line");
    for (int i = 1; i <= lines; ++i) {
      if (sections > 0 && (i - 1) % (lines / sections) == 0 && builder.SectionCount() < sections) {
        builder.StartSection("Section " + std::to_string(builder.SectionCount() + 1));
      }
      // Long enough to pan, short enough for the largest books to fit.
      builder.AddLine("Line " + std::to_string(i) + " " + std::string(lines > 1000 ? 4 : 120, Letter(i)));
    }
    ImageBuilder::Result result = builder.Build();
    EXPECT_TRUE(result.ok) << result.error;
    image_ = result.image;
    view_.ScreenRows = rows;
    view_.LineCount = book_.LineCount();
    renderer_.SelectScheme(0);
    book_.PadMenuTitles();
    renderer_.DrawStatusBars();
    renderer_.DrawPage();
    console_.screen().TakeScrolls();
  }

  bool Key(uint8_t code, bool extended = true) { return loop_.Execute(code, extended); }
  // As a prompted find that took a text leaves the loop, with that find not recorded.
  void AfterAFind() {
    Key('F', false);
    handlers_.finds.clear();
  }
  const Frame& frame() { return console_.screen().frame(); }
  std::string Row(int y) { return RowText(frame(), y, 1, 10); }
  static char Letter(int line) { return static_cast<char>('a' + line % 26); }
  // The first ten characters of a line's row.
  static std::string LineStart(int line) {
    return ("Line " + std::to_string(line) + " " + std::string(10, Letter(line))).substr(0, 10);
  }

  SectionMenu menu_{desk_, book_};
  RecordingHandlers handlers_;
  CommandLoop loop_{desk_, book_, menu_, handlers_};
};

// The name of a key code of the command loop, for the names of cases.
std::string KeyName(uint8_t code) {
  static constexpr struct {
    uint8_t code;
    const char* name;
  } kNames[] = {{kUp, "Up"},       {kDown, "Down"},         {kHome, "Home"},         {kEnd, "End"},
                {kPgUp, "PgUp"},   {kPgDn, "PgDn"},         {kLeft, "Left"},         {kRight, "Right"},
                {key::kTab, "Tab"}, {kShiftTab, "ShiftTab"}, {kShiftF1, "ShiftF1"}, {key::kDel, "Del"}};
  for (const auto& known : kNames) {
    if (known.code == code) return known.name;
  }
  return "code_" + std::to_string(code);
}

struct MoveCase {
  int rows;
  int lines;
  uint16_t top;
  uint8_t key;
  uint16_t expected_top;
};

std::string NameOf(const MoveCase& c) {
  return "rows_" + std::to_string(c.rows) + "_lines_" + std::to_string(c.lines) + "_top_" +
         std::to_string(c.top) + "_" + KeyName(c.key) + "_gives_" + std::to_string(c.expected_top);
}
void PrintTo(const MoveCase& c, std::ostream* os) { *os << NameOf(c); }

class NavigationTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(NavigationTest, TopLineAfterKey) {
  const MoveCase& c = GetParam();
  Viewer v(c.rows, c.lines);
  v.view_.TopLine = c.top;
  v.Key(c.key);
  EXPECT_EQ(v.view_.TopLine, c.expected_top);
}

INSTANTIATE_TEST_SUITE_P(
    Rows25, NavigationTest,
    ::testing::Values(MoveCase{25, 100, 1, kUp, 1}, MoveCase{25, 100, 78, kDown, 78},
                      MoveCase{25, 100, 77, kDown, 78}, MoveCase{25, 100, 99, kUp, 98},
                      MoveCase{25, 100, 99, kDown, 99}, MoveCase{25, 100, 40, kEnd, 78},
                      MoveCase{25, 100, 1, kHome, 1}, MoveCase{25, 100, 50, kHome, 1},
                      MoveCase{25, 100, 56, kPgDn, 78}, MoveCase{25, 100, 57, kPgDn, 79},
                      MoveCase{25, 100, 77, kPgDn, 99}, MoveCase{25, 100, 78, kPgDn, 78},
                      MoveCase{25, 100, 22, kPgUp, 1}, MoveCase{25, 100, 23, kPgUp, 1},
                      MoveCase{25, 100, 30, kPgUp, 8}, MoveCase{25, 100, 1, kPgUp, 1},
                      MoveCase{25, 23, 1, kEnd, 1}, MoveCase{25, 23, 1, kPgDn, 1},
                      MoveCase{25, 23, 1, kDown, 1}, MoveCase{25, 24, 1, kEnd, 2},
                      MoveCase{25, 16800, 1, kEnd, 16778}, MoveCase{25, 16800, 16778, kPgDn, 16778},
                      MoveCase{25, 16800, 16777, kDown, 16778}),
    [](const auto& info) { return NameOf(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Rows43And50, NavigationTest,
    ::testing::Values(MoveCase{43, 100, 1, kPgDn, 41}, MoveCase{43, 100, 1, kEnd, 60},
                      MoveCase{43, 100, 60, kDown, 60}, MoveCase{43, 100, 45, kPgUp, 5},
                      MoveCase{50, 100, 1, kPgDn, 48}, MoveCase{50, 100, 1, kEnd, 53},
                      MoveCase{50, 100, 47, kPgUp, 1}, MoveCase{50, 23, 1, kEnd, 1},
                      MoveCase{50, 16800, 16753, kDown, 16753}, MoveCase{50, 16800, 16752, kDown, 16753}),
    [](const auto& info) { return NameOf(info.param); });

TEST(CommandLoopTest, SpaceActsAsDown) {
  Viewer v(25, 100);
  v.Key(' ', false);
  EXPECT_EQ(v.view_.TopLine, 2);
  v.view_.TopLine = 78;
  v.Key(' ', false);
  EXPECT_EQ(v.view_.TopLine, 78);
}

TEST(CommandLoopTest, DownScrollsTheTextRowsAndDrawsOnlyTheNewRow) {
  Viewer v(25, 100);
  const Frame before = v.frame();
  v.Key(kDown);
  EXPECT_EQ(v.console_.screen().TakeScrolls(), (std::vector<ScrollOp>{{2, 24, 1}}));
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(RowText(v.frame(), row), RowText(before, row + 1)) << row;
  EXPECT_EQ(v.Row(24), Viewer::LineStart(24));
  EXPECT_EQ(RowText(v.frame(), 1), RowText(before, 1));
  EXPECT_EQ(RowText(v.frame(), 25), RowText(before, 25));
}

TEST(CommandLoopTest, UpScrollsDownAndDrawsTheFirstRow) {
  Viewer v(25, 100);
  v.view_.TopLine = 10;
  v.renderer_.DrawPage();
  v.console_.screen().TakeScrolls();
  const Frame before = v.frame();
  v.Key(kUp);
  EXPECT_EQ(v.console_.screen().TakeScrolls(), (std::vector<ScrollOp>{{2, 24, -1}}));
  EXPECT_EQ(v.Row(2), Viewer::LineStart(9));
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(RowText(v.frame(), row), RowText(before, row - 1)) << row;
}

// A row that begins with a repeated character (a RepeatTab) repeats what the page decoded before
// it, never what a row scrolled away left: the page looks the same however it was reached.
TEST(CommandLoopTest, ARowShowsWhatTheWholePageShowsAfterALineScroll) {
  Viewer v(25, 3);
  const std::string e_acute = "\x82";
  std::vector<std::string> lines = {std::string(1, '\0') + e_acute, std::string("\0\t", 2) + "x"};
  lines.resize(30, "plain");
  v.image_ = testing::BuildBook(lines);
  v.view_.LineCount = v.book_.LineCount();
  v.renderer_.DrawPage();
  EXPECT_EQ(RowText(v.frame(), 3, 1, 9), std::string(8, '\x82') + "x");  // after the line that ends in é
  v.Key(kDown);
  EXPECT_EQ(RowText(v.frame(), 2, 1, 9), std::string(8, ' ') + "x");  // the page's first row starts afresh
  v.Key(kUp);
  EXPECT_EQ(RowText(v.frame(), 3, 1, 9), std::string(8, '\x82') + "x");
}

TEST(CommandLoopTest, PageMovesRedrawThePage) {
  Viewer v(25, 100);
  v.Key(kPgDn);
  EXPECT_EQ(v.Row(2), Viewer::LineStart(23));
  EXPECT_EQ(v.Row(24), Viewer::LineStart(45));
  EXPECT_TRUE(v.console_.screen().TakeScrolls().empty());
  v.view_.TopLine = 77;
  v.Key(kPgDn);
  EXPECT_EQ(v.Row(3), Viewer::LineStart(100));
  EXPECT_EQ(RowText(v.frame(), 4), RepeatChar(' ', 80));
}

struct PanCase {
  uint8_t offset;
  uint8_t key;
  uint8_t expected;
};

std::string NameOf(const PanCase& c) {
  return "offset_" + std::to_string(c.offset) + "_" + KeyName(c.key) + "_gives_" + std::to_string(c.expected);
}
void PrintTo(const PanCase& c, std::ostream* os) { *os << NameOf(c); }

class PanTest : public ::testing::TestWithParam<PanCase> {};

TEST_P(PanTest, ColumnOffsetAfterKey) {
  Viewer v(25, 100);
  v.view_.ColumnOffset = GetParam().offset;
  const bool plain = GetParam().key == key::kTab;
  v.Key(GetParam().key, !plain);
  EXPECT_EQ(v.view_.ColumnOffset, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, PanTest,
                         ::testing::Values(PanCase{185, kRight, 186}, PanCase{186, kRight, 186},
                                           PanCase{185, key::kTab, 193}, PanCase{186, key::kTab, 186},
                                           PanCase{185, kShiftF1, 193}, PanCase{5, kShiftTab, 0},
                                           PanCase{16, kShiftTab, 8}, PanCase{0, kLeft, 0},
                                           PanCase{3, kLeft, 2}, PanCase{0, key::kDel, 0}),
                         [](const auto& info) { return NameOf(info.param); });

TEST(CommandLoopTest, PanningRedrawsWithTheLeftMarker) {
  Viewer v(25, 100);
  v.Key(kRight);
  EXPECT_EQ(v.frame().at(1, 2).ch, 0xAE);
  EXPECT_EQ(RowText(v.frame(), 2, 2, 6), "ne 1 ");  // "i" is under the marker
}

TEST(CommandLoopTest, ColourKeyCyclesSchemesOnColourScreensOnly) {
  Viewer v(25, 100);
  v.image_.SetSchemeNumber(18);
  v.Key(kAltC);
  EXPECT_EQ(v.image_.SchemeNumber(), 0);
  v.Key(kAltC);
  EXPECT_EQ(v.image_.SchemeNumber(), 1);
  EXPECT_EQ(v.view_.BarAttr, 0x80);
  EXPECT_EQ(v.frame().at(1, 1).attr, 0x80);
  Viewer mono(25, 100, 0);
  mono.image_.SetSchemeNumber(3);
  mono.Key(kAltC);
  EXPECT_EQ(mono.image_.SchemeNumber(), 3);
}

TEST(CommandLoopTest, CommandsOfOtherLayersFollowTheirConditions) {
  Viewer none(25, 100, 16, 0);
  none.Key('T', false);
  none.Key('P', false);
  none.Key('X', false);
  none.Key('R', false);  // nothing searched yet
  EXPECT_EQ(none.handlers_.sends + none.handlers_.prints, 0);
  EXPECT_EQ(none.handlers_.programs, 1);
  EXPECT_TRUE(none.handlers_.finds.empty());
  Viewer print_only(25, 100, 16, 1);
  print_only.Key('P', false);
  print_only.Key('T', false);
  EXPECT_EQ(print_only.handlers_.prints, 1);
  EXPECT_EQ(print_only.handlers_.sends, 0);
  Viewer both(25, 100, 16, 3);
  both.handlers_.search_text_empty = false;
  both.Key('F', false);
  both.Key('R', false);
  both.Key('F', false);  // the repeat left nothing behind: a find again
  EXPECT_EQ(both.handlers_.finds, (std::vector<bool>{false, true, false}));
}

// P and T by the book's output options: 0 neither, 1 P, 2 T, 3 both.
TEST(CommandLoopTest, PrintAndSendFollowEachOutputOption) {
  struct Case {
    uint8_t options;
    int prints, sends;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 1}, Case{3, 1, 1}}) {
    Viewer v(25, 100, 16, c.options);
    v.Key('P', false);
    v.Key('T', false);
    EXPECT_EQ(v.handlers_.prints, c.prints) << int{c.options};
    EXPECT_EQ(v.handlers_.sends, c.sends) << int{c.options};
  }
}

TEST(CommandLoopTest, ExtendedCodesAreNotLetters) {
  Viewer v(25, 100);
  EXPECT_TRUE(v.Key('Q', true));  // 51h extended is PgDn, not Q
  EXPECT_EQ(v.view_.TopLine, 23);
}

// Whole-loop behaviour, typed as the terminal sends it.
class TypedLoopTest : public ::testing::Test {
 protected:
  void Run(Viewer& v, std::string_view keys) {
    v.terminal_.Type(keys);
    v.loop_.Run();
  }
};

TEST_F(TypedLoopTest, PlainQEndsWithoutQuestion) {
  Viewer v(25, 100);
  Run(v, "q");
  EXPECT_EQ(v.terminal_.pending_input(), 0u);
}

TEST_F(TypedLoopTest, AltF1ActsAsUpAndCtrlRightAsTab) {
  Viewer v(25, 100);
  v.view_.TopLine = 5;
  Run(v, "\x1b[1;3P" "\x1b[1;5C" "q");
  EXPECT_EQ(v.view_.TopLine, 4);
  EXPECT_EQ(v.view_.ColumnOffset, 8);
}

TEST_F(TypedLoopTest, EnterRepeatsOnlyRightAfterAFind) {
  Viewer v(25, 100);
  v.handlers_.search_text_empty = false;
  v.AfterAFind();
  Run(v, "\r\r" "\x1bOS" "\r" "j\r" "q");  // two repeats, F4 ends the run, Enter then does nothing
  EXPECT_EQ(v.handlers_.finds, (std::vector<bool>{true, true}));
}

TEST_F(TypedLoopTest, AFindWhosePromptWasLeftWithEscEndsTheRepeats) {
  Viewer v(25, 100);
  v.handlers_.search_text_empty = false;
  v.AfterAFind();
  v.handlers_.prompt_taken = false;
  Run(v, "f\rq");  // Enter after that find does nothing
  EXPECT_EQ(v.handlers_.finds, (std::vector<bool>{false}));
}

TEST_F(TypedLoopTest, F10KeepsEnterRepeats) {
  Viewer v(25, 100);
  v.handlers_.search_text_empty = false;
  v.AfterAFind();
  Run(v, "\x1b[21~" "\rq");  // F10 with fewer than two sections: nothing, but Enter still repeats
  EXPECT_EQ(v.handlers_.finds, (std::vector<bool>{true}));
}

// With two or more sections M, F10, Ctrl-F7 and Esc open the section menu; Q there ends the loop.
struct MenuKey {
  const char* name;
  const char* keys;
};

void PrintTo(const MenuKey& k, std::ostream* os) { *os << k.name; }

class MenuKeyTest : public TypedLoopTest, public ::testing::WithParamInterface<MenuKey> {};

TEST_P(MenuKeyTest, OpensTheSectionMenu) {
  Viewer v(25, 100, 16, 3, 4);
  v.terminal_.Type(GetParam().keys);
  v.terminal_.Type("\x1b");  // Esc leaves the menu
  v.terminal_.Type("q");
  v.loop_.Run();
  // The last two waits: in the menu, and for q after it.
  const std::vector<Frame>& history = v.terminal_.history();
  ASSERT_GE(history.size(), 2u);
  EXPECT_EQ(RowText(history[history.size() - 2], 25, 8, 13), "Select");
  EXPECT_EQ(RowText(v.frame(), 2, 1, 7), "Line 1 ");
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeyTest,
                         ::testing::Values(MenuKey{"m", "m"}, MenuKey{"M", "M"}, MenuKey{"F10", "\x1b[21~"},
                                           MenuKey{"CtrlF7", "\x1b[18;5~"}, MenuKey{"Esc", "\x1b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TypedLoopTest, QInTheMenuEndsTheLoop) {
  Viewer v(25, 100, 16, 3, 4);
  v.terminal_.Type("m");
  v.terminal_.Type("q");
  v.loop_.Run();
  EXPECT_EQ(v.terminal_.pending_input(), 0u);
  EXPECT_EQ(RowText(v.frame(), 25, 8, 13), "Select");  // ended in the menu, nothing redrawn
}

TEST_F(TypedLoopTest, QuitPromptWithOneSectionKeepsRunningOnNOrEsc) {
  Viewer v(25, 100);
  const std::string status = RowText(v.frame(), 25);
  v.terminal_.Type("\x1b");  // Esc alone: the quit prompt
  v.terminal_.Type("x");     // not an answer
  v.terminal_.Type("n");
  v.terminal_.Type("\x1b");
  v.terminal_.Type("\x1b");
  v.terminal_.Type("q");
  v.loop_.Run();
  EXPECT_EQ(RowText(v.frame(), 25), status);
  EXPECT_FALSE(v.frame().cursor_visible);
}

TEST_F(TypedLoopTest, QuitPromptShowsTheQuestionWithTheCursorOnTheDefault) {
  Viewer v(25, 100);
  v.terminal_.Type("\x1b");
  v.terminal_.Type("y");
  v.loop_.Run();  // Y ends the reader
  const Frame& shown = v.terminal_.presented();  // as presented while waiting for the answer
  EXPECT_EQ(RowText(shown, 25, 1, 17), "  Quit? (Y/N) Y  ");
  EXPECT_EQ(shown.at(1, 25).attr, 0x07);
  EXPECT_EQ(shown.cursor_x, 15);
  EXPECT_EQ(shown.cursor_y, 25);
  EXPECT_TRUE(shown.cursor_visible);
}

TEST_F(TypedLoopTest, QuitPromptEnterEnds) {
  Viewer v(25, 100);
  v.terminal_.Type("\x1b");
  v.terminal_.Type("\r");
  v.loop_.Run();
  EXPECT_EQ(v.terminal_.pending_input(), 0u);
}

TEST_F(TypedLoopTest, InformationWindowShowsTheInfoLinesAndRestoresThePage) {
  Viewer v(25, 100);
  const Frame before = v.frame();
  v.terminal_.Type("i");
  v.terminal_.Type("\x1b[A");  // any key closes it, an extended one too
  v.terminal_.Type("q");
  v.loop_.Run();
  EXPECT_EQ(v.frame(), before);
}

TEST_F(TypedLoopTest, InformationWindowLayout) {
  Viewer v(25, 100);
  v.terminal_.Type("i");
  v.terminal_.Type("\x1b");
  v.terminal_.Type("q");
  v.loop_.Run();
  // Waits for the window's key and for q; the i was there before the first frame.
  ASSERT_EQ(v.terminal_.history().size(), 2u);
  const Frame& shown = v.terminal_.history()[0];
  EXPECT_EQ(RowText(shown, 6, 8, 10), " \xDA\xC4");
  EXPECT_EQ(shown.at(8, 6).attr, 0x1F);
  EXPECT_EQ(RowText(shown, 8, 36, 43), "Info one");  // centred over columns 10 to 70
  EXPECT_EQ(RowText(shown, 9, 32, 47), "Second info line");
  EXPECT_EQ(RowText(shown, 10, 9, 72), "\xB3" + RepeatChar(' ', 61) + "\xB3 ");
  EXPECT_EQ(RowText(shown, 21, 1, 10), Viewer::LineStart(20));
}

// A modal step follows a change of size at once: a supported size is drawn at that size with the
// step's own rows, not left to the end of the step.
TEST_F(TypedLoopTest, TheQuitPromptFollowsAChangeOfSize) {
  Viewer v(25, 100);  // one section: Esc asks whether to quit
  v.terminal_.Type("\x1b");
  v.terminal_.Type("x");
  v.terminal_.ResizeTo({80, 24});
  v.terminal_.Type("n");
  v.terminal_.Type("q");
  v.loop_.Run();
  const Frame& asked = v.terminal_.history()[v.terminal_.history().size() - 2];  // before n
  EXPECT_EQ(asked.rows, 24);
  EXPECT_EQ(RowText(asked, 24, 1, 17), "  Quit? (Y/N) Y  ");
  EXPECT_EQ(asked.cursor_x, 15);
  EXPECT_EQ(asked.cursor_y, 24);
  EXPECT_EQ(RowText(asked, 23, 1, 7), "Line 22");  // the page at the new size
  EXPECT_EQ(v.view_.ScreenRows, 24);
}

TEST_F(TypedLoopTest, TheInformationWindowFollowsAChangeOfSize) {
  Viewer v(25, 100);
  v.terminal_.Type("i");
  v.terminal_.ResizeTo({80, 30});
  v.terminal_.Type("\r");
  v.terminal_.Type("q");
  v.loop_.Run();
  const Frame& shown = v.terminal_.history()[v.terminal_.history().size() - 2];  // the window
  EXPECT_EQ(shown.rows, 30);
  EXPECT_EQ(RowText(shown, 8, 36, 43), "Info one");
  EXPECT_EQ(RowText(shown, 30, 1, 4), " L: ");
  EXPECT_EQ(RowText(shown, 29, 1, 7), "Line 28");
  EXPECT_EQ(RowText(v.frame(), 8, 1, 6), "Line 7");  // closed again over the page
}

TEST_F(TypedLoopTest, ResizeKeepsEnterRepeating) {
  Viewer v(25, 100);
  v.handlers_.search_text_empty = false;
  v.AfterAFind();
  v.terminal_.ResizeTo({80, 30});
  v.terminal_.Type("\rq");
  v.loop_.Run();
  EXPECT_EQ(v.handlers_.finds, (std::vector<bool>{true}));
  EXPECT_EQ(v.view_.ScreenRows, 30);
}

TEST_F(TypedLoopTest, ResizeRedrawsAtTheNewSize) {
  Viewer v(25, 100);
  v.terminal_.ResizeTo({80, 43});
  v.terminal_.Type("q");
  v.loop_.Run();
  EXPECT_EQ(v.view_.ScreenRows, 43);
  EXPECT_EQ(v.frame().rows, 43);
  EXPECT_EQ(v.Row(42), Viewer::LineStart(41));
  EXPECT_EQ(RowText(v.frame(), 43, 1, 4), " L: ");
  EXPECT_EQ(RowText(v.frame(), 43, 4, 13), "   41  41%");
}

// The help window as a frame shows it: where its frame lies, and the key and action columns of
// each row between the blank rows inside the frame.
struct ShownHelp {
  int top = 0, bottom = 0;
  std::vector<std::string> keys, actions;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

ShownHelp ReadHelp(const Frame& shown) {
  ShownHelp help;
  for (int y = 1; y <= shown.rows; ++y) {
    if (shown.at(9, y).ch == 0xDA && shown.at(71, y).ch == 0xBF) help.top = y;
    if (shown.at(9, y).ch == 0xC0 && shown.at(71, y).ch == 0xD9) help.bottom = y;
  }
  for (int y = help.top + 2; help.top > 0 && y <= help.bottom - 2; ++y) {
    help.keys.push_back(Trimmed(RowText(shown, y, 12, 29)));
    help.actions.push_back(Trimmed(RowText(shown, y, 30, 70)));
  }
  return help;
}

// The frame shown while the window waited: the window opened by the first key of the run, closed
// by the next, and q after it.
const Frame& WindowFrame(Viewer& v) {
  const std::vector<Frame>& history = v.terminal_.history();
  EXPECT_GE(history.size(), 2u);
  return history[history.size() - 2];
}

struct HelpCase {
  const char* name;
  int colours;
  uint8_t output_options;
  int sections;
  bool program_lines;
  std::vector<std::string> keys;  // the key column, top to bottom
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpWindowTest : public TypedLoopTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpWindowTest, ListsTheKeysThisBookOffersInTheInformationWindowsColours) {
  const HelpCase& c = GetParam();
  Viewer v(25, 100, c.colours, c.output_options, c.sections);
  v.handlers_.program_lines = c.program_lines;
  v.terminal_.Type("?");
  v.terminal_.Type("\x1b");
  v.terminal_.Type("q");
  v.loop_.Run();
  const Frame& shown = WindowFrame(v);
  const ShownHelp help = ReadHelp(shown);
  EXPECT_EQ(help.keys, c.keys);
  ASSERT_GT(help.top, 1);
  // As high over the status bar as under the title bar, give or take the odd row.
  EXPECT_LE(std::abs((help.top - 2) - (24 - help.bottom)), 1) << help.top << ".." << help.bottom;
  const uint8_t attr = c.colours > 0 ? 0x1F : 0x07;
  for (int y = help.top; y <= help.bottom; ++y) EXPECT_TRUE(RowHasAttr(shown, y, attr, 8, 72)) << y;
  EXPECT_EQ(RowText(shown, help.top, 8, 72),
            " \xDA" + RepeatChar(0xC4, 27) + " Keys " + RepeatChar(0xC4, 28) + "\xBF ");
}

const std::vector<std::string> kMoves = {"Down, Space / Up", "PgDn / PgUp", "Home / End", "Right / Left",
                                         "Tab / Shift-Tab", "I"};

std::vector<std::string> MovesAnd(std::vector<std::string> rest) {
  std::vector<std::string> keys = kMoves;
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Books, HelpWindowTest,
    ::testing::Values(
        HelpCase{"NoOutputNoProgramsOneSection", 16, 0, 0, false,
                 MovesAnd({"Esc", "F", "R", "Alt-C", "F1 or ?", "Q"})},
        HelpCase{"PrintOnlyWithProgramsAndSections", 16, 1, 4, true,
                 MovesAnd({"M or Esc", "F", "R", "P", "X", "Alt-C", "F1 or ?", "Q"})},
        HelpCase{"FileOnly", 16, 2, 4, false, MovesAnd({"M or Esc", "F", "R", "T", "Alt-C", "F1 or ?", "Q"})},
        HelpCase{"EverythingInColour", 16, 3, 4, true,
                 MovesAnd({"M or Esc", "F", "R", "P", "T", "X", "Alt-C", "F1 or ?", "Q"})},
        // A monochrome screen has one scheme: Alt-C does nothing there.
        HelpCase{"EverythingInMonochrome", 0, 3, 4, true,
                 MovesAnd({"M or Esc", "F", "R", "P", "T", "X", "F1 or ?", "Q"})},
        HelpCase{"NothingInMonochrome", 0, 0, 0, false, MovesAnd({"Esc", "F", "R", "F1 or ?", "Q"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TypedLoopTest, TheHelpWindowSaysWhatEachKeyDoes) {
  Viewer v(25, 100, 16, 3, 4);
  v.handlers_.program_lines = true;
  v.terminal_.Type("?");
  v.terminal_.Type("\x1b");
  v.terminal_.Type("q");
  v.loop_.Run();
  const Frame& shown = WindowFrame(v);
  const ShownHelp help = ReadHelp(shown);
  EXPECT_EQ(help.actions, (std::vector<std::string>{
                              "One line down / up", "One page down / up", "First / last page",
                              "Pan one column right / left", "Pan eight columns right / left",
                              "Information about this book", "Section menu", "Find text", "Repeat the last find",
                              "Print", "Write to a text file", "Run a program the page names",
                              "Next colour scheme", "This help", "Quit"}));
  EXPECT_EQ(RowText(shown, help.bottom, 30, 49), "\xC4\xC4 Any key closes \xC4\xC4");
  EXPECT_EQ(RowText(shown, help.top + 1, 9, 71), "\xB3" + RepeatChar(' ', 61) + "\xB3");
  EXPECT_EQ(RowText(shown, help.top - 1, 1, 10), Viewer::LineStart(help.top - 2));  // the page around it
  EXPECT_EQ(RowText(shown, help.bottom + 1, 1, 10), Viewer::LineStart(help.bottom));
  EXPECT_EQ(RowText(shown, 25, 1, 4), " L: ");  // the status bar as it was
}

// F1 as terminals send it, and "?"; the keys next to them keep their meanings.
struct OpeningKey {
  const char* name;
  const char* keys;
  bool opens;
};

void PrintTo(const OpeningKey& k, std::ostream* os) { *os << k.name; }

class HelpKeyTest : public TypedLoopTest, public ::testing::WithParamInterface<OpeningKey> {};

TEST_P(HelpKeyTest, OpensTheHelpWindow) {
  Viewer v(25, 100);
  v.terminal_.Type(GetParam().keys);
  v.terminal_.Type("q");  // closes the window where the key opened it, else ends the loop
  v.terminal_.Type("q");
  v.loop_.Run();
  EXPECT_EQ(!ReadHelp(v.terminal_.history().front()).keys.empty(), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpKeyTest,
                         ::testing::Values(OpeningKey{"QuestionMark", "?", true},
                                           OpeningKey{"F1", "\x1bOP", true},
                                           OpeningKey{"F1AsLinuxConsole", "\x1b[[A", true},
                                           OpeningKey{"F1AsVt220", "\x1b[11~", true},
                                           OpeningKey{"ShiftF1", "\x1b[1;2P", false},
                                           OpeningKey{"AltF1", "\x1b[1;3P", false},
                                           OpeningKey{"CtrlF1", "\x1b[1;5P", false},
                                           OpeningKey{"F5", "\x1b[15~", false},  // 3Fh, as "?" is
                                           OpeningKey{"Slash", "/", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key that closes the window is not acted on: not q (the loop goes on to the next q), not a
// move, not the window's own keys.
class HelpCloseTest : public TypedLoopTest, public ::testing::WithParamInterface<OpeningKey> {};

TEST_P(HelpCloseTest, AnyKeyClosesItAndLeavesThePageAsBefore) {
  Viewer v(25, 100, 16, 3, 4);
  v.view_.TopLine = 5;
  v.renderer_.DrawPage();
  v.renderer_.ShowPosition();
  const Frame before = v.frame();
  v.terminal_.Type("\x1bOP");
  v.terminal_.Type(GetParam().keys);
  v.terminal_.Type("q");
  v.loop_.Run();
  EXPECT_EQ(v.terminal_.pending_input(), 0u);
  EXPECT_EQ(v.view_.TopLine, 5);
  EXPECT_EQ(v.view_.ColumnOffset, 0);
  EXPECT_EQ(v.console_.screen().PopupCount(), 0);
  EXPECT_EQ(v.frame(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpCloseTest,
                         ::testing::Values(OpeningKey{"Q", "q", false}, OpeningKey{"Down", "\x1b[B", false},
                                           OpeningKey{"Tab", "\t", false}, OpeningKey{"Esc", "\x1b", false},
                                           OpeningKey{"QuestionMark", "?", false},
                                           OpeningKey{"F1", "\x1bOP", false}, OpeningKey{"M", "m", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TypedLoopTest, TheHelpWindowFollowsAChangeOfSize) {
  for (const int rows : {30, 24}) {
    Viewer v(25, 100, 16, 3, 4);
    v.handlers_.program_lines = true;
    v.terminal_.Type("?");
    v.terminal_.ResizeTo({80, rows});
    v.terminal_.Type("\r");
    v.terminal_.Type("q");
    v.loop_.Run();
    const Frame& shown = WindowFrame(v);
    ASSERT_EQ(shown.rows, rows);
    const ShownHelp help = ReadHelp(shown);
    EXPECT_EQ(help.keys.size(), 15u) << rows;
    EXPECT_LE(std::abs((help.top - 2) - (rows - 1 - help.bottom)), 1) << help.top << ".." << help.bottom;
    EXPECT_EQ(RowText(shown, rows, 1, 4), " L: ");
    EXPECT_EQ(RowText(shown, rows - 1, 1, 10), Viewer::LineStart(rows - 2));
    // Closed over the page at the new size.
    EXPECT_EQ(v.console_.screen().PopupCount(), 0);
    for (int y = 2; y <= rows - 1; ++y) EXPECT_EQ(v.Row(y), Viewer::LineStart(y - 1)) << rows << " " << y;
  }
}

}  // namespace
}  // namespace quire
