#include "book/program_marker.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

struct MarkerCase {
  const char* text;
  bool no_pause;
  bool no_swap;
  const char* name;
  const char* parameters;
  size_t length;
};

class ProgramMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ProgramMarkerTest, TheGrammarReadsOptionsCommandAndVisibleText) {
  const MarkerCase& c = GetParam();
  const std::optional<ProgramMarker> marker = ReadProgramMarker(c.text);
  ASSERT_TRUE(marker) << c.text;
  EXPECT_EQ(marker->no_pause, c.no_pause) << c.text;
  EXPECT_EQ(marker->no_swap, c.no_swap) << c.text;
  EXPECT_EQ(marker->name, c.name) << c.text;
  EXPECT_EQ(marker->parameters, c.parameters) << c.text;
  EXPECT_EQ(marker->length, c.length) << c.text;
  EXPECT_EQ(HiddenPrefixLength(c.text), c.length) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Markers, ProgramMarkerTest,
    ::testing::Values(MarkerCase{"[X -P -s:EDIT notes.txt]Edit the notes", true, true, "EDIT", "notes.txt", 24},
                      MarkerCase{"[X:report]Monthly report", false, false, "report", "", 10},
                      // The blank before the colon is passed over with the rest; the parameters keep
                      // their inner and trailing blanks.
                      MarkerCase{"[X -p -S :prog a  b ]x", true, true, "prog", "a  b ", 21},
                      // A third option is not read.
                      MarkerCase{"[X-Q -P -S:PROG]", true, false, "PROG", "", 16},
                      MarkerCase{"[X -s -p:a]", true, true, "a", "", 11},
                      MarkerCase{"[X-S:a]", false, true, "a", "", 7},
                      MarkerCase{"[Xjunk -P:a]", false, false, "a", "", 12},  // no option slot reads "junk"
                      // A "]" right after the colon belongs to the command text.
                      MarkerCase{"[X:]odd] shown", false, false, "]odd", "", 8},
                      MarkerCase{"[X:   date]", false, false, "", "date", 11},  // names nothing
                      MarkerCase{"[X:a:b]", false, false, "a:b", "", 7},
                      MarkerCase{"[X:../bin/x  -v]", false, false, "../bin/x", "-v", 16}));

TEST(ProgramMarkerLimitsTest, TheCommandTextHoldsAtMost80Characters) {
  const std::string at_limit = "[X:" + std::string(80, 'a') + "]";
  ASSERT_TRUE(ReadProgramMarker(at_limit));
  EXPECT_EQ(ReadProgramMarker(at_limit)->name.size(), 80u);
  const std::string over = "[X:" + std::string(81, 'a') + "]shown";
  EXPECT_FALSE(ReadProgramMarker(over));
  EXPECT_EQ(HiddenPrefixLength(over), 85u);  // the screen still hides it up to its "]"
}

struct UncoveredCase {
  const char* text;
  size_t hidden;
};

class UncoveredMarkerTest : public ::testing::TestWithParam<UncoveredCase> {};

// Where the grammar does not cover a line, nothing runs, and the screen hides up to the first "]"
// after "[X", or the whole line.
TEST_P(UncoveredMarkerTest, NothingRunsAndTheScreenHidesUpToTheFirstBracket) {
  EXPECT_FALSE(ReadProgramMarker(GetParam().text));
  EXPECT_EQ(HiddenPrefixLength(GetParam().text), GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(Lines, UncoveredMarkerTest,
                         ::testing::Values(UncoveredCase{"[X no colon] text", 12}, UncoveredCase{"[X:no bracket", 13},
                                           UncoveredCase{"[X:]", 4}, UncoveredCase{"[X]", 3},
                                           UncoveredCase{"[x:lower]text", 0}, UncoveredCase{" [X:a]b", 0},
                                           UncoveredCase{"\x06[X:a]b", 0}, UncoveredCase{"", 0}));

TEST(HiddenPrefixTest, TheScreenOnlyMarkComesFirst) {
  EXPECT_EQ(HiddenPrefixLength("-C-text"), 3u);
  EXPECT_EQ(HiddenPrefixLength("-C-[X:a]b"), 3u);  // only the mark: the marker is shown
  EXPECT_EQ(HiddenPrefixLength("-c-text"), 0u);
}

}  // namespace
}  // namespace quire
