/*
 * Checks how a line that opens with a "[X" marker is read as a program to run, and how much of
 * that line the screen hides. Tables pair a text with its expected result, and one parameterised
 * body per table feeds the rows to the reading functions. Accepted lines, refused lines, the
 * reason for a refusal and the screen-only mark are covered in turn. Reading and hiding are
 * checked side by side because a refused line can still be hidden in part or whole.
 */
#include "book/program_marker.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

struct MarkerCase {
  const char* case_name;
  const char* text;
  // Expected true when an option slot that is read holds P in either case; no_swap goes with S in
  // the same way.
  bool no_pause;
  bool no_swap;
  const char* name;
  const char* parameters;
  // Counts from "[" through the closing "]", so it is also the offset of the visible text: 10 for
  // "[X:report]".
  size_t length;
};

// GoogleTest finds this overload by argument type; without it a failing parameter would be shown
// as raw bytes.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.case_name; }

class ProgramMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ProgramMarkerTest, TheGrammarReadsOptionsCommandAndVisibleText) {
  const MarkerCase& c = GetParam();
  const std::optional<ProgramMarker> marker = ReadProgramMarker(c.text);
  // Stops the case here on a refused text, since the checks below dereference the optional.
  ASSERT_TRUE(marker) << c.text;
  EXPECT_EQ(marker->no_pause, c.no_pause) << c.text;
  EXPECT_EQ(marker->no_swap, c.no_swap) << c.text;
  EXPECT_EQ(marker->name, c.name) << c.text;
  EXPECT_EQ(marker->parameters, c.parameters) << c.text;
  EXPECT_EQ(marker->length, c.length) << c.text;
  // For an accepted marker the hidden part and the marker end at the same place.
  EXPECT_EQ(HiddenPrefixLength(c.text), c.length) << c.text;
}

// There are two option slots, and a letter with no meaning still uses one up: in "[X-Q -P
// -S:PROG]" they go to Q and P, so no_swap stays false although S is written.
INSTANTIATE_TEST_SUITE_P(
    Markers, ProgramMarkerTest,
    ::testing::Values(
        MarkerCase{"BothOptionsAndParameters", "[X -P -s:EDIT notes.txt]Edit the notes", true, true, "EDIT",
                   "notes.txt", 24},
        MarkerCase{"NoOptions", "[X:report]Monthly report", false, false, "report", "", 10},
        // The blank before the colon is passed over with the rest; the parameters keep their inner
        // and trailing blanks.
        MarkerCase{"BlanksKept", "[X -p -S :prog a  b ]x", true, true, "prog", "a  b ", 21},
        // A third option is not read.
        MarkerCase{"ThirdOptionNotRead", "[X-Q -P -S:PROG]", true, false, "PROG", "", 16},
        MarkerCase{"OptionsInLowerCase", "[X -s -p:a]", true, true, "a", "", 11},
        MarkerCase{"SwapOptionAlone", "[X-S:a]", false, true, "a", "", 7},
        // No option slot reads "junk".
        MarkerCase{"JunkInTheOptionSlot", "[Xjunk -P:a]", false, false, "a", "", 12},
        // A "]" right after the colon belongs to the command text.
        MarkerCase{"BracketRightAfterTheColon", "[X:]odd] shown", false, false, "]odd", "", 8},
        // Names nothing.
        MarkerCase{"OnlyParameters", "[X:   date]", false, false, "", "date", 11},
        MarkerCase{"ColonInTheName", "[X:a:b]", false, false, "a:b", "", 7},
        MarkerCase{"RelativePathAndOption", "[X:../bin/x  -v]", false, false, "../bin/x", "-v", 16}),
    [](const auto& info) { return std::string(info.param.case_name); });

TEST(ProgramMarkerLimitsTest, TheCommandTextHoldsAtMost80Characters) {
  const std::string at_limit = "[X:" + std::string(80, 'a') + "]";
  ASSERT_TRUE(ReadProgramMarker(at_limit));
  EXPECT_EQ(ReadProgramMarker(at_limit)->name.size(), 80u);
  // One character over the limit: 3 for "[X:", 81 letters and the "]" make the 85 hidden
  // characters expected below.
  const std::string over = "[X:" + std::string(81, 'a') + "]shown";
  EXPECT_FALSE(ReadProgramMarker(over));
  EXPECT_EQ(HiddenPrefixLength(over), 85u);  // the screen still hides it up to its "]"
}

struct UncoveredCase {
  const char* name;
  const char* text;
  // 0 for a line that does not start with exactly "[X", which is then shown whole.
  size_t hidden;
};

void PrintTo(const UncoveredCase& c, std::ostream* os) { *os << c.name; }

class UncoveredMarkerTest : public ::testing::TestWithParam<UncoveredCase> {};

// Where the grammar does not cover a line, nothing runs, and the screen hides up to the first "]"
// after "[X", or the whole line.
TEST_P(UncoveredMarkerTest, NothingRunsAndTheScreenHidesUpToTheFirstBracket) {
  EXPECT_FALSE(ReadProgramMarker(GetParam().text));
  EXPECT_EQ(HiddenPrefixLength(GetParam().text), GetParam().hidden);
}

// "[X no colon]" hides 12 characters, through its bracket; "[X:no bracket" has none, so all 13 go.
INSTANTIATE_TEST_SUITE_P(Lines, UncoveredMarkerTest,
                         ::testing::Values(UncoveredCase{"NoColon", "[X no colon] text", 12},
                                           UncoveredCase{"NoClosingBracket", "[X:no bracket", 13},
                                           UncoveredCase{"NothingAfterTheColon", "[X:]", 4},
                                           UncoveredCase{"NoColonNorCommand", "[X]", 3},
                                           UncoveredCase{"LowerCaseX", "[x:lower]text", 0},
                                           UncoveredCase{"BlankBefore", " [X:a]b", 0},
                                           UncoveredCase{"MarkupBefore", "\x06[X:a]b", 0},
                                           UncoveredCase{"EmptyLine", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LackCase {
  const char* name;
  const char* text;
  MarkerLack lack;
};

void PrintTo(const LackCase& c, std::ostream* os) { *os << c.name; }

class MarkerLackTest : public ::testing::TestWithParam<LackCase> {};

TEST_P(MarkerLackTest, SaysWhatKeepsTheTextFromBeingAMarker) {
  EXPECT_EQ(WhatMarkerLacks(GetParam().text), GetParam().lack);
  // Ties the two functions together: kNothing must come back exactly when the text reads as a
  // marker of any length or does not start with "[X" at all. A new row has to satisfy this as well
  // as its own lack.
  EXPECT_EQ(GetParam().lack == MarkerLack::kNothing, ReadProgramMarkerOfAnyLength(GetParam().text).has_value() ||
                                                         !std::string_view(GetParam().text).starts_with("[X"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MarkerLackTest,
    ::testing::Values(LackCase{"AMarker", "[X -P:a]b", MarkerLack::kNothing},
                      LackCase{"ACommandOfAnyLength", "[X:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                                                      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa]b",
                               MarkerLack::kNothing},
                      LackCase{"NoMarkerStart", "plain [X:a]", MarkerLack::kNothing},
                      LackCase{"NoColon", "[X a] text", MarkerLack::kColon},
                      // The option slot takes the colon as its letter.
                      LackCase{"ColonReadAsAnOption", "[X-:a]b", MarkerLack::kColon},
                      LackCase{"NoColonNorBracket", "[X no colon", MarkerLack::kColonAndBracket},
                      LackCase{"NoBracketAfterTheColon", "[X:a", MarkerLack::kBracket},
                      LackCase{"OnlyTheBracketRightAfterTheColon", "[X:]", MarkerLack::kBracket}),
    [](const auto& info) { return std::string(info.param.name); });

// The mark is matched in upper case only and hides just its own 3 characters, even with a marker
// behind it.
TEST(HiddenPrefixTest, TheScreenOnlyMarkComesFirst) {
  EXPECT_EQ(HiddenPrefixLength("-C-text"), 3u);
  EXPECT_EQ(HiddenPrefixLength("-C-[X:a]b"), 3u);  // only the mark: the marker is shown
  EXPECT_EQ(HiddenPrefixLength("-c-text"), 0u);
}

}  // namespace
}  // namespace quire
