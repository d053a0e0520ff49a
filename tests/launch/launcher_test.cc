#include "launch/launcher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "book/image_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/screen_text.h"
#include "tests/support/viewer_rig.h"
#include "text/strings.h"

namespace quire {
namespace {

using testing::RowHasAttr;
using testing::RowText;
using testing::TempFolder;

constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLeft = "\x1b[D";

class LauncherTest : public ::testing::Test, protected testing::ViewerRig {
 protected:
  explicit LauncherTest(int colours = 16) : ViewerRig({80, 25}, colours) {}

  // The book: filler lines, and the given lines at their numbers.
  void Build(const std::vector<std::pair<int, std::string>>& lines, int count = 40) {
    ImageBuilder builder;
    builder.SetTitle("Launcher");
    for (int i = 1; i <= count; ++i) {
      const auto it = std::find_if(lines.begin(), lines.end(), [i](const auto& l) { return l.first == i; });
      builder.AddLine(it != lines.end() ? it->second : "filler " + std::to_string(i));
    }
    image_ = builder.Build().image;
    view_.LineCount = book_.LineCount();
    renderer_.SelectScheme(0);
    renderer_.SetPromptAttr();
    console_.screen().CursorHidden();
    renderer_.DrawStatusBars();
    renderer_.DrawPage();
  }
  // A program that writes its name to the folder's "ran" file. The marker names it as a path
  // within the folder, the current directory, since a marker's command has at most 80 characters
  // wherever TMPDIR puts the folder (and a name without "/" is looked for along PATH alone).
  std::string Marker(const std::string& name, const std::string& options = "") {
    folder_.Script(name, "echo " + name + " >> " + folder_.At("ran"));
    return "[X" + options + ":./" + name + "]Run " + name;
  }
  std::string Ran() const { return TempFolder::Read(folder_.At("ran")); }
  bool Has(const std::string& event) const {
    const auto& e = terminal_.events();
    return std::find(e.begin(), e.end(), event) != e.end();
  }
  std::vector<std::string> Page() {
    std::vector<std::string> rows;
    for (int y = 1; y <= 25; ++y) rows.push_back(RowText(console_.screen().frame(), y));
    return rows;
  }
  // The rows highlighted in the frame shown last.
  std::vector<int> HighlightedRows() const {
    std::vector<int> rows;
    for (int y = 2; y <= 24; ++y) {
      if (RowHasAttr(terminal_.history().back(), y, highlight_)) rows.push_back(y);
    }
    return rows;
  }
  void Select(const std::vector<std::string>& bursts) {
    for (const std::string& keys : bursts) terminal_.Type(keys);
    launcher_.SelectProgram();
  }

  TempFolder folder_;
  testing::InFolder in_folder_{folder_.path()};
  SwapExecutor executor_{{}};
  ProgramRunner runner_{executor_};
  Launcher launcher_{desk_, book_, runner_};
  uint8_t highlight_ = 0x30;
};

TEST_F(LauncherTest, OneProgramLineRunsAtOnceAndThePageComesBack) {
  Build({{5, Marker("one")}});
  const std::vector<std::string> page = Page();
  Select({"k"});  // the key that ends the pause
  EXPECT_EQ(Ran(), "one\n");
  const std::string name = UpperText("./one");
  const std::vector<std::string> expected = {"hand-over", "line:Executing " + name,
                                             "await-key:22,25,14:Press any key to return to text viewer",
                                             "take-back"};
  EXPECT_EQ(terminal_.events(), expected);  // the next frame, whole, comes with the next key awaited
  EXPECT_EQ(Page(), page);  // the page, the bars and the cursor as they were
  EXPECT_FALSE(console_.screen().frame().cursor_visible);
  EXPECT_TRUE(console_.screen().frame().bright_backgrounds);
}

TEST_F(LauncherTest, MinusPReturnsAtOnce) {
  Build({{5, Marker("quick", " -P")}});
  Select({});
  EXPECT_EQ(Ran(), "quick\n");
  EXPECT_TRUE(Has("take-back"));
  EXPECT_EQ(std::count_if(terminal_.events().begin(), terminal_.events().end(),
                          [](const std::string& e) { return e.starts_with("await-key"); }),
            0);
  EXPECT_TRUE(launcher_.NoPause());
}

TEST_F(LauncherTest, ThreeProgramLinesAreChosenWithTheArrowKeys) {
  Build({{3, Marker("a", " -P")}, {8, Marker("b", " -P")}, {20, Marker("c", " -P")}});
  terminal_.Type("q");
  terminal_.Type("\x1b");
  launcher_.SelectProgram();
  const Frame& shown = terminal_.history().back();
  EXPECT_EQ(RowText(shown, 25), std::string(kSelectPrompt));
  EXPECT_TRUE(RowHasAttr(shown, 25, 0x4E));
  EXPECT_EQ(HighlightedRows(), std::vector<int>{4});  // line 3, all 80 cells
  EXPECT_EQ(RowText(shown, 4, 1, 5), "Run a");
  EXPECT_FALSE(Has("hand-over"));
  EXPECT_EQ(RowText(console_.screen().frame(), 25, 1, 4), " L: ");  // Esc: the page back, nothing run
  EXPECT_TRUE(RowHasAttr(console_.screen().frame(), 4, view_.TextAttr));
}

struct ChoiceCase {
  const char* name;
  std::vector<std::string> keys;  // before the key that runs
  const char* run_key;
  const char* ran;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChoiceTest : public LauncherTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, TheHighlightMovesRoundThePagesProgramLines) {
  Build({{3, Marker("a", " -P")}, {8, Marker("b", " -P")}, {20, Marker("c", " -P")}});
  std::vector<std::string> bursts = GetParam().keys;
  bursts.push_back(GetParam().run_key);
  Select(bursts);
  EXPECT_EQ(Ran(), std::string(GetParam().ran) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChoiceTest,
    ::testing::Values(ChoiceCase{"enter_runs_the_first", {}, "\r", "a"},
                      ChoiceCase{"down_three_times_comes_back", {kDown, kDown, kDown}, "\r", "a"},
                      ChoiceCase{"down_twice", {kDown, kDown}, "x", "c"},
                      ChoiceCase{"up_from_the_first_is_the_last", {kUp}, "X", "c"},
                      ChoiceCase{"right_is_down", {kRight}, "\r", "b"},
                      ChoiceCase{"left_is_up", {kLeft, kLeft}, "\r", "b"},
                      // Alt-F1 (extended 68h) and Alt-F9 (70h) are Up and Down once upper-cased.
                      ChoiceCase{"alt_f1_is_up", {"\x1b[11;3~"}, "\r", "c"},
                      ChoiceCase{"alt_f9_is_down", {"\x1b[20;3~"}, "\r", "b"},
                      ChoiceCase{"other_keys_are_passed_over", {"a", "\x1b[15~", kDown}, "\r", "b"}),
    [](const auto& info) { return std::string(info.param.name); });

// A change of size draws the page at the new size and starts the choice again on it.
TEST_F(LauncherTest, AChangeOfSizeStartsTheChoiceAgainOnTheNewPage) {
  Build({{3, Marker("a", " -P")}, {8, Marker("b", " -P")}, {27, Marker("far", " -P")}});
  terminal_.Type(kDown);
  terminal_.ResizeTo({80, 30});
  terminal_.Type("q");  // the frame at the new size is shown while this one is read
  terminal_.Type(kUp);
  terminal_.Type("\r");
  launcher_.SelectProgram();
  EXPECT_EQ(Ran(), "far\n");  // on the taller page, up from the first is line 27
  bool prompt_at_the_new_bottom = false;
  for (const Frame& f : terminal_.history()) {
    prompt_at_the_new_bottom |= f.rows == 30 && RowText(f, 30) == std::string(kSelectPrompt);
  }
  EXPECT_TRUE(prompt_at_the_new_bottom);
  EXPECT_EQ(view_.ScreenRows, 30);
}

class MonochromeLauncherTest : public LauncherTest {
 protected:
  MonochromeLauncherTest() : LauncherTest(0) { highlight_ = 0x70; }
};

TEST_F(MonochromeLauncherTest, PromptAndHighlightAreBlackOnGrey) {
  Build({{3, Marker("a", " -P")}, {8, Marker("b", " -P")}});
  terminal_.Type("q");
  terminal_.Type("\x1b");
  launcher_.SelectProgram();
  EXPECT_TRUE(RowHasAttr(terminal_.history().back(), 25, 0x70));
  EXPECT_EQ(HighlightedRows(), std::vector<int>{4});
}

TEST_F(LauncherTest, OnlyPlainLinesWithAWholeMarkerAreProgramLines) {
  Build({{2, "[X:/bin/true]plain"},
         {3, "\x1b\x07[X:/bin/true]"},
         {4, std::string("\0[X:/bin/true]", 14)},
         {5, " [X:/bin/true]"},
         {6, "\x06[X:/bin/true]"},
         {7, "[x:/bin/true]"},
         {8, "[X no colon]"},
         {9, "[X:no bracket"},
         {10, "[X:" + std::string(81, 'a') + "]"}});  // too long to run, which X then says
  for (int line = 1; line <= 11; ++line) {
    EXPECT_EQ(launcher_.IsProgramLine(static_cast<uint16_t>(line)), line == 2 || line == 10) << line;
  }
  EXPECT_FALSE(launcher_.IsProgramLine(41));
}

TEST_F(LauncherTest, TheBookHasProgramLinesWhereverOneIsOnOrOffThePage) {
  const struct {
    const char* name;
    std::vector<std::pair<int, std::string>> lines;
    bool expected;
  } cases[] = {
      {"none", {}, false},
      {"only lines X passes over", {{2, "[X no colon]"}, {3, "\x1b\x07[X:/bin/true]"}, {4, "[x:/bin/true]"}}, false},
      {"on the page", {{3, "[X:/bin/true]here"}}, true},
      {"the last line, far off the page", {{40, "[X -P:/bin/true]last"}}, true},
  };
  for (const auto& c : cases) {
    Build(c.lines);
    Launcher launcher(desk_, book_, runner_);  // a fresh one: the answer is kept once found
    EXPECT_EQ(launcher.BookHasProgramLines(), c.expected) << c.name;
    EXPECT_EQ(view_.TopLine, 1) << c.name;
  }
}

TEST_F(LauncherTest, OnlyTheLinesOnThePageTakePart) {
  Build({{30, Marker("far", " -P")}});
  Select({});
  EXPECT_EQ(Ran(), "");
  EXPECT_FALSE(Has("hand-over"));
}

TEST_F(LauncherTest, AProgramThatDoesNotStartIsReportedAndTheReaderComesBack) {
  mkdir(folder_.At("adir").c_str(), 0755);
  const std::string missing = "./missing";
  const std::string directory = "./adir";
  const struct {
    std::string marker;
    std::vector<std::string> rows;
  } cases[] = {
      {"[X -P:" + missing + "]", {UpperText(missing) + " not found.  Press any key."}},
      {"[X -P:" + directory + "]", {"Cannot execute " + UpperText(directory) + "   Press any key."}},
      {"[X -P:/bin/true]",  // with an environment too large to start with
       {"Not enough memory to run program.", "Consider increasing the availability of",
        "either EMS memory or disk space on current drive.", "Press any key."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    Build({{5, c.marker}});
    const std::vector<std::string> page = Page();
    const bool huge = c.rows.size() == 4;
    if (huge) setenv("QUIRE_TEST_HUGE", std::string(300000, 'h').c_str(), 1);
    terminal_.ResizeTo({80, 25});  // passed over: the message is shown again, and a key awaited
    terminal_.Type("x");
    launcher_.SelectProgram();
    if (huge) unsetenv("QUIRE_TEST_HUGE");
    const Frame& shown = terminal_.history().back();
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const int row = 10 + static_cast<int>(i);
      const int width = static_cast<int>(c.rows[i].size());
      const int column = 1 + (80 - width) / 2;
      EXPECT_EQ(RowText(shown, row, column, column + width - 1), c.rows[i]);
      EXPECT_TRUE(RowHasAttr(shown, row, 0x0E, column, column + width - 1));
    }
    EXPECT_EQ(RowText(shown, 2, 1, 20), std::string(20, ' '));  // the screen cleared around it
    EXPECT_EQ(Page(), page);
  }
}

TEST_F(LauncherTest, AMarkerThatNamesNothingIsNotFound) {
  Build({{5, "[X -P: ]x"}});
  terminal_.ResizeTo({80, 25});
  terminal_.Type("x");
  launcher_.SelectProgram();
  EXPECT_EQ(RowText(terminal_.history().back(), 10, 27, 53), " not found.  Press any key.");
}

// A command text past 80 characters is not run, whatever it names: the page says its program is
// not found, as it does for a marker that names nothing.
TEST_F(LauncherTest, ACommandTooLongToRunIsReportedNotFound) {
  Marker("runs", " -P");  // the program the commands name
  const std::string name = "./runs";
  const std::string blanks(80 - name.size(), ' ');
  Build({{5, "[X -P:" + name + blanks + "x]Too long to run"}, {6, "[X -P:" + name + blanks + "]Just fits"}});
  EXPECT_TRUE(launcher_.IsProgramLine(5));
  terminal_.ResizeTo({80, 25});
  terminal_.Type("\r");
  terminal_.Type("x");
  launcher_.SelectProgram();
  EXPECT_EQ(Ran(), "");
  const std::string message = UpperText(name) + " not found.  Press any key.";
  EXPECT_NE(RowText(terminal_.history().back(), 10, 1, 80).find(message), std::string::npos);
  terminal_.Type("\x1b[B");
  terminal_.Type("\r");
  launcher_.SelectProgram();
  EXPECT_EQ(Ran(), "runs\n");  // 80 characters are run
}

}  // namespace
}  // namespace quire
