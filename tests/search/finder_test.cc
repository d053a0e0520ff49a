#include "search/finder.h"

#include <gtest/gtest.h>

#include "tests/support/viewer_rig.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "book/image_builder.h"
#include "console/memory_terminal.h"
#include "text/strings.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using testing::RowText;

constexpr uint8_t kFound = 0x30;

struct BookShape {
  int lines = 30;
  std::map<int, std::string> text = {};  // lines other than the filler
  std::vector<int> sections = {};        // first lines
  uint8_t margin = 0;
};

// A whole find on the in-memory terminal: the keys are typed as bytes and FindText is called as
// the command loop calls it.
class FinderTest : public ::testing::Test, protected testing::ViewerRig {
 protected:
  void BuildBook(const BookShape& shape) {
    ImageBuilder builder;
    builder.SetTitle("Finder");
    builder.SetMarginWidth(shape.margin);
    size_t next_section = 0;
    for (int i = 1; i <= shape.lines; ++i) {
      if (next_section < shape.sections.size() && shape.sections[next_section] == i) {
        builder.StartSection("Section " + std::to_string(++next_section));
      }
      const auto it = shape.text.find(i);
      builder.AddLine(it != shape.text.end() ? it->second : "filler line " + std::to_string(i));
    }
    ImageBuilder::Result result = builder.Build();
    ASSERT_TRUE(result.ok) << result.error;
    image_ = result.image;
    view_.LineCount = book_.LineCount();
    view_.MarginString = RepeatChar(' ', shape.margin);
    view_.FoundAttr = kFound;
    renderer_.SelectScheme(0);
    book_.PadMenuTitles();
    renderer_.DrawStatusBars();
    renderer_.DrawPage();
  }

  // F has been pressed: the text with Enter, then the answer to the question. True when a plain
  // Enter repeats the find from now on.
  bool Find(const std::string& text, const std::string& answer = "\r") {
    terminal_.Type(text + "\r");
    if (!answer.empty()) terminal_.Type(answer);
    return finder_.FindText(FindMode::Find);
  }
  void Repeat() { finder_.FindText(FindMode::Repeat); }

  const Frame& frame() { return console_.screen().frame(); }
  // Every cell in FoundAttr, as (column, row).
  std::vector<std::pair<int, int>> FoundCells() {
    std::vector<std::pair<int, int>> cells;
    for (int y = 1; y <= frame().rows; ++y) {
      for (int x = 1; x <= kScreenColumns; ++x) {
        if (frame().at(x, y).attr == kFound) cells.emplace_back(x, y);
      }
    }
    return cells;
  }
  static std::vector<std::pair<int, int>> Cells(int first, int last, int row) {
    std::vector<std::pair<int, int>> cells;
    for (int x = first; x <= last; ++x) cells.emplace_back(x, row);
    return cells;
  }
  bool StatusBarShown() { return RowText(frame(), 25, 1, 4) == " L: "; }
  // The bottom row of each frame the terminal was shown while the scan ran, once each, from
  // frame `from` on.
  std::vector<std::string> ProgressTexts(size_t from = 0) const {
    std::vector<std::string> texts;
    for (size_t i = from; i < terminal_.history().size(); ++i) {
      const Frame& f = terminal_.history()[i];
      if (RowText(f, 25, 1, 12) != " Searching (") continue;
      // A frame presented by the scan's own timer repeats the one read with the next key.
      const std::string text = RowText(f, 25, 13, 16);
      if (texts.empty() || texts.back() != text) texts.push_back(text);
    }
    return texts;
  }

  Finder finder_{desk_, book_, range_};
};

struct PlacementCase {
  int line;
  int top_line;
  int row;
};

std::string NameOf(const PlacementCase& c) {
  return "line_" + std::to_string(c.line) + "_top_" + std::to_string(c.top_line) + "_row_" +
         std::to_string(c.row);
}
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << NameOf(c); }

class HitPlacementTest : public FinderTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(HitPlacementTest, HitLineIsShownInRow12OrItsOwnRowWithTheHitRepainted) {
  const PlacementCase& c = GetParam();
  BuildBook({.lines = 600, .text = {{c.line, "a needle here"}}});
  const bool enter_repeats = Find("needle");
  EXPECT_EQ(view_.TopLine, c.top_line);
  EXPECT_EQ(RowText(frame(), c.row, 1, 13), "a needle here");
  EXPECT_EQ(FoundCells(), Cells(3, 8, c.row));
  EXPECT_EQ(finder_.ResumeLine(), c.line + 1);
  EXPECT_TRUE(enter_repeats);
  EXPECT_TRUE(StatusBarShown());
}

INSTANTIATE_TEST_SUITE_P(Lines, HitPlacementTest,
                         ::testing::Values(PlacementCase{5, 1, 6}, PlacementCase{11, 1, 12},
                                           PlacementCase{12, 2, 12}, PlacementCase{500, 490, 12}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(FinderTest, OnlyAToZAreFoldedAndRepeatsGoOnWithTheNextLine) {
  BuildBook({.text = {{3, "ALPHA and alpha"}, {6, "x Alpha"}, {9, "aLpHa"}, {12, "\x84lpha \x8elpha"}}});
  Find("alpha");
  EXPECT_EQ(FoundCells(), Cells(1, 5, 4));  // the leftmost place only
  Repeat();
  EXPECT_EQ(FoundCells(), Cells(3, 7, 7));
  Repeat();
  EXPECT_EQ(FoundCells(), Cells(1, 5, 10));
  Repeat();  // ä and Ä are not a
  EXPECT_EQ(finder_.ResumeLine(), 10);
  EXPECT_EQ(RowText(terminal_.presented(), 25, 21, 59), "- Repeat (global) search unsuccessful -");
}

// Letters typed on a UTF-8 terminal reach the find as their code page 437 bytes, and only a to z
// are folded: "michaël" finds "Michaël", "straße" finds "STRAßE", and "ärger" not "Ärger".
TEST_F(FinderTest, AccentedLettersTypedInUtf8FindThemselves) {
  BuildBook({.lines = 600, .text = {{40, "x Micha\x89l"}, {80, "STRA\xe1" "E"}, {120, "\x8e" "rger"}}});
  Find("micha\xc3\xabl");
  EXPECT_EQ(finder_.ResumeLine(), 41);
  EXPECT_EQ(FoundCells(), Cells(3, 9, 12));
  Find("stra\xc3\x9f" "e");
  EXPECT_EQ(finder_.ResumeLine(), 81);
  EXPECT_EQ(FoundCells(), Cells(1, 6, 12));
  Find("\xc3\xa4rger");
  EXPECT_EQ(finder_.ResumeLine(), 81);
  EXPECT_EQ(RowText(terminal_.presented(), 25, 26, 55), "- Global search unsuccessful -");
}

TEST_F(FinderTest, RepeatAfterTheLastHitReportsAndLeavesTheView) {
  BuildBook({.lines = 600, .text = {{500, "needle"}}});
  Find("needle");
  ASSERT_EQ(view_.TopLine, 490);
  Repeat();
  EXPECT_EQ(view_.TopLine, 490);
  EXPECT_EQ(finder_.ResumeLine(), 501);
  EXPECT_EQ(terminal_.slept_ms(), 1500);
  EXPECT_EQ(RowText(terminal_.presented(), 25, 21, 59), "- Repeat (global) search unsuccessful -");
  EXPECT_TRUE(StatusBarShown());
}

TEST_F(FinderTest, FailureMessageIsCentredYellowOnBlackFor1500MsThenTheBarsComeBack) {
  BuildBook({});
  const std::string bars = RowText(frame(), 25);
  Find("nowhere");
  const Frame& shown = terminal_.presented();
  EXPECT_EQ(RowText(shown, 25), RepeatChar(' ', 25) + "- Global search unsuccessful -" + RepeatChar(' ', 25));
  EXPECT_EQ(shown.at(26, 25).attr, 0x0E);
  EXPECT_EQ(shown.at(1, 25).attr, view_.TextAttr);
  EXPECT_EQ(terminal_.slept_ms(), 1500);
  EXPECT_EQ(RowText(frame(), 25), bars);
  EXPECT_EQ(view_.TopLine, 1);
}

TEST_F(FinderTest, EmptyTextScansTheWholeRangeAndFails) {
  BuildBook({});
  const bool enter_repeats = Find("");
  EXPECT_EQ(RowText(terminal_.presented(), 25, 26, 55), "- Global search unsuccessful -");
  EXPECT_TRUE(enter_repeats);
}

// Sections start at lines 1, 101, 201 and 301; each holds a needle.
BookShape FourSections() {
  return {.lines = 400,
          .text = {{50, "needle"}, {150, "needle"}, {250, "needle one"}, {350, "needle"}},
          .sections = {1, 101, 201, 301}};
}

TEST_F(FinderTest, LocalFindScansOnlyTheSectionOfTopLine) {
  BuildBook(FourSections());
  view_.TopLine = 230;
  Find("needle", "l");
  EXPECT_FALSE(finder_.GlobalSearch());
  EXPECT_EQ(range_.first, 201);
  EXPECT_EQ(range_.last, 300);
  EXPECT_EQ(view_.TopLine, 240);
  EXPECT_EQ(RowText(frame(), 12, 1, 10), "needle one");
  Repeat();  // the needle of section 4 lies outside the range
  EXPECT_EQ(RowText(terminal_.presented(), 25, 22, 59), "- Repeat (local) search unsuccessful -");
  EXPECT_EQ(view_.TopLine, 240);
}

TEST_F(FinderTest, LocalFailureHasItsOwnMessageAndTheNextQuestionDefaultsToLocal) {
  BuildBook(FourSections());
  view_.TopLine = 230;
  Find("haystack", "l");
  EXPECT_EQ(RowText(terminal_.presented(), 25, 26, 54), "- Local search unsuccessful -");
  terminal_.Type("needle\r");
  terminal_.Type("\x1b");
  finder_.FindText(FindMode::Find);
  const Frame& question = terminal_.history().back();
  EXPECT_EQ(RowText(question, 25, 1, 31), " <G>lobal or <L>ocal search? L ");
  EXPECT_EQ(question.cursor_x, 30);
  EXPECT_TRUE(question.cursor_visible);
}

TEST_F(FinderTest, EscAtTheTextPromptSearchesNothingAndEndsTheRepeats) {
  BuildBook({.text = {{20, "needle"}}});
  Find("needle");
  ASSERT_EQ(view_.TopLine, 10);
  terminal_.Type("\x1b");
  const bool enter_repeats = finder_.FindText(FindMode::Find);  // the prompt left with Esc
  EXPECT_FALSE(enter_repeats);
  EXPECT_EQ(finder_.SearchText(), "needle");
  EXPECT_EQ(view_.TopLine, 10);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_FALSE(frame().cursor_visible);
}

TEST_F(FinderTest, EscAtTheQuestionSetsTheRangeAndKeepsEnterRepeating) {
  BuildBook(FourSections());
  Find("needle", "l");  // section 1: hit at line 50
  view_.TopLine = 120;
  const bool enter_repeats = Find("needle", "\x1b");
  EXPECT_TRUE(enter_repeats);
  EXPECT_EQ(range_.first, 101);
  EXPECT_EQ(range_.last, 200);
  EXPECT_EQ(view_.TopLine, 120);  // nothing searched
  EXPECT_EQ(terminal_.slept_ms(), 0);
  EXPECT_FALSE(frame().cursor_visible);
  Repeat();  // the Enter that follows scans section 2
  EXPECT_EQ(view_.TopLine, 140);
  EXPECT_EQ(finder_.ResumeLine(), 151);
}

TEST_F(FinderTest, EscDuringALongScanStopsItAndRedrawsThePage) {
  BuildBook({.lines = 4000, .text = {{3000, "needle"}}});
  view_.TopLine = 100;
  renderer_.DrawStatusBars();
  renderer_.DrawPage();
  const Frame before = frame();
  Find("needle", "g\x1b");  // the Esc waits while the scan runs
  EXPECT_EQ(view_.TopLine, 100);
  EXPECT_EQ(finder_.ResumeLine(), 1);
  EXPECT_EQ(terminal_.slept_ms(), 0);
  EXPECT_EQ(frame().cells, before.cells);
}

TEST_F(FinderTest, KeysOtherThanEscAreThrownAway) {
  BuildBook({.lines = 400, .text = {{300, "needle"}}});
  Find("needle", "gab\x1b[A");  // a, b and the Up arrow
  EXPECT_EQ(view_.TopLine, 290);
  EXPECT_EQ(console_.keyboard().KeyPressed(), false);
}

TEST_F(FinderTest, RepeatMakesNoEscTestOnItsFirstLine) {
  BuildBook({.lines = 400, .text = {{79, "needle"}, {120, "needle"}}});
  Find("needle", "\r\x1b");  // the Esc waits from here on
  ASSERT_EQ(finder_.ResumeLine(), 80);
  Repeat();
  EXPECT_EQ(view_.TopLine, 110);
  EXPECT_TRUE(console_.keyboard().KeyPressed());  // the Esc is still waiting
}

TEST_F(FinderTest, ProgressShowsThePerCentAtEveryMultipleOf80) {
  BuildBook({.lines = 4000});
  Find("nowhere", "g");  // the first find builds the book's folded text: this test is the scan's
  const size_t scan_frames = terminal_.history().size();
  // One key for each of the 50 steps. With a clock on which every step takes longer than the
  // throttle's interval, each step is shown, and reading a key shows the terminal the screen of
  // that moment, which holds the per cent of the step before.
  terminal_.SetClockStep(16);
  Find("nowhere", "g" + std::string(50, 'x'));
  const std::vector<std::string> texts = ProgressTexts(scan_frames);
  ASSERT_GE(texts.size(), 50u);
  EXPECT_EQ(texts[0], "    ");
  EXPECT_EQ(texts[1], "  2%");    // line 80: 79 / 4000 = 1.975 %
  EXPECT_EQ(texts[25], " 50%");   // line 2000: 49.975 %
  EXPECT_EQ(texts[49], " 98%");   // line 3920: 97.975 %, the last step shown before line 4000
  EXPECT_FALSE(console_.keyboard().KeyPressed());
}

// The first find builds the book's folded text. Where that takes long (here every step does, on
// a clock that moves on at every reading) it shows how far it got and stops on Esc as the scan
// does; the next find goes on building from there.
TEST_F(FinderTest, TheFirstBuildShowsProgressAndStopsOnEsc) {
  BuildBook({.lines = 4000, .text = {{3000, "a needle"}}});
  terminal_.SetClockStep(16);
  Find("needle", "g\x1b");
  EXPECT_EQ(view_.TopLine, 1);  // stopped before the scan: no hit, no message
  EXPECT_TRUE(StatusBarShown());
  const std::vector<std::string> texts = ProgressTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "  2%");  // 80 of 4000 lines built when Esc was seen
  EXPECT_FALSE(console_.keyboard().KeyPressed());
  terminal_.SetClockStep(0);
  Find("needle");
  EXPECT_EQ(view_.TopLine, 3000 - 10);
}

TEST_F(FinderTest, RangeWithoutAMultipleOf80ShowsNoPerCentAndCannotBeStopped) {
  BuildBook({.lines = 300, .sections = {1, 81, 160}});
  view_.TopLine = 100;
  Find("nowhere", "l\x1b");
  EXPECT_EQ(range_.first, 81);
  EXPECT_EQ(range_.last, 159);
  EXPECT_TRUE(ProgressTexts().empty());
  EXPECT_EQ(RowText(terminal_.presented(), 25, 26, 54), "- Local search unsuccessful -");
  EXPECT_TRUE(console_.keyboard().KeyPressed());
}

// After an output command the repeat scans the output's range, from the line after the last hit.
TEST_F(FinderTest, RepeatScansTheRangeOfAnOutputCommandFromResumeLine) {
  BuildBook({.lines = 400, .text = {{250, "needle"}, {280, "needle"}, {350, "needle"}}});
  Find("needle");
  ASSERT_EQ(finder_.ResumeLine(), 251);
  range_.first = 201;  // a section printed
  range_.last = 300;
  Repeat();
  EXPECT_EQ(view_.TopLine, 270);
  Repeat();
  EXPECT_EQ(RowText(terminal_.presented(), 25, 21, 59), "- Repeat (global) search unsuccessful -");
}

// A repeat never finds anything before its range, even when the last hit lies there.
TEST_F(FinderTest, RepeatStartsNoEarlierThanTheRange) {
  BuildBook(FourSections());
  Find("needle", "l");  // line 50, in section 1
  view_.TopLine = 330;
  Find("needle", "\x1b");  // the range becomes section 4, nothing searched
  ASSERT_EQ(range_.first, 301);
  Repeat();
  EXPECT_EQ(view_.TopLine, 340);
  EXPECT_EQ(finder_.ResumeLine(), 351);
}

TEST_F(FinderTest, RepaintRespectsMarginPanningAndTheHiddenPrefix) {
  BuildBook({.text = {{5, "-C-abcdefneedle"}, {7, "[X:PROG]abcneedle"}}, .margin = 4});
  Find("needle");
  EXPECT_EQ(FoundCells(), Cells(11, 16, 6));
  Repeat();
  EXPECT_EQ(FoundCells(), Cells(8, 13, 8));
  view_.ColumnOffset = 8;
  Find("needle");
  EXPECT_EQ(FoundCells(), Cells(3, 8, 6));
}

TEST_F(FinderTest, ProgramMarkerHitRepaintsFromColumn4) {
  BuildBook({.text = {{2, "[X:PROG]abcneedle"}}});
  Find("needle");
  EXPECT_EQ(FoundCells(), Cells(4, 9, 3));
}

// Each "~" before the hit is in the plain text but takes no column on the row.
TEST_F(FinderTest, TildesBeforeTheHitDoNotShiftTheRepaint) {
  BuildBook({.text = {{2, "~a~b~ needle"}}});
  Find("needle");
  EXPECT_EQ(RowText(frame(), 3, 1, 9), "ab needle");
  EXPECT_EQ(FoundCells(), Cells(4, 9, 3));
}

// A hit that runs past column 80 is repainted up to the » marker and never on the next row.
TEST_F(FinderTest, HitPastTheRowEndPaintsOnlyItsOwnRow) {
  BuildBook({.text = {{2, std::string(76, 'x') + "needle and more"}}});
  Find("needle");
  EXPECT_EQ(frame().at(80, 3).ch, 0xAF);
  EXPECT_EQ(FoundCells(), Cells(77, 79, 3));
}

TEST_F(FinderTest, HitPannedOffTheRowPaintsNothing) {
  BuildBook({.text = {{2, "abneedle" + std::string(40, 'x')}}});
  view_.ColumnOffset = 8;
  Find("needle");
  EXPECT_EQ(view_.TopLine, 1);
  EXPECT_TRUE(FoundCells().empty());
}

}  // namespace
}  // namespace quire
