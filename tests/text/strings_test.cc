/*
 * Checks the byte-string helpers for upper-casing, searching, repeating, splitting at blanks and
 * taking lines. The search is tested with a table of named cases and then against
 * std::string::find on generated texts. AllLines calls TakeLine on a shrinking view until it is
 * empty, which lets the line tests compare whole texts.
 */
#include "text/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/case_name.h"

namespace quire {
namespace {

TEST(UpperTextTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperText("\x84" "bc-z"), "\x84" "BC-Z");
  // The length 5 is given because the string would otherwise end at the zero byte. The characters
  // { and ` are the direct neighbours of a to z, so they catch a range that is off by one.
  EXPECT_EQ(UpperText(std::string("a\0{`\xa0", 5)), std::string("A\0{`\xa0", 5));
  EXPECT_EQ(UpperKey('q'), 'Q');
  EXPECT_EQ(UpperKey(0x68), 0x48);  // Alt-F1's code upper-cased is Up's
  EXPECT_EQ(UpperKey('@'), '@');
}

struct PosCase {
  std::string pattern;
  std::string text;
  int expected;
};

// GoogleTest needs unique names within a suite, so pattern, text and position all go into the
// name.
std::string NameOf(const PosCase& c) {
  return testing::CaseName(c.pattern) + "_in_" + testing::CaseName(c.text) + "_at_" +
         std::to_string(c.expected);
}
// GoogleTest finds this by argument type, so it must stay in the namespace of PosCase.
void PrintTo(const PosCase& c, std::ostream* os) { *os << NameOf(c); }

class PosOfTest : public ::testing::TestWithParam<PosCase> {};

TEST_P(PosOfTest, FindsTheLeftmostOccurrence) {
  EXPECT_EQ(PosOf(GetParam().pattern, GetParam().text), GetParam().expected);
}

// Positions count from 1, and 0 means not found, which is also the answer for an empty pattern.
// "aab" in "aaaab" is found at 3 only if the search tries again inside a partial match.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosOfTest,
    ::testing::Values(PosCase{"", "abc", 0}, PosCase{"a", "", 0}, PosCase{"abc", "abcdef", 1},
                      PosCase{"cd", "abcdcd", 3}, PosCase{"abcdefg", "abc", 0},
                      PosCase{"ABAB", "ABABAB", 1}, PosCase{"x", "aax", 3}, PosCase{"x", "abc", 0},
                      PosCase{"needle", "haystack with a needle in it", 17},
                      PosCase{"aab", "aaaab", 3}, PosCase{"\xE4\x81", "xx\xE4\x81", 3},
                      PosCase{"ALPHA", "THE ALPH ALPHA", 10}),
    [](const auto& info) { return NameOf(info.param); });

TEST(PosOfTest, AgreesWithAPlainSearchOnRandomTexts) {
  uint32_t seed = 12345;
  // Advances the seed with unsigned wrap-around, then returns fifteen of its upper bits. The fixed
  // seed makes every run use the same texts.
  auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 2000; ++round) {
    std::string text, pattern;
    const int n = static_cast<int>(next() % 40);
    // At least one character: for an empty pattern find gives 0, which would become 1 below, while
    // PosOf gives 0.
    const int m = 1 + static_cast<int>(next() % 5);
    for (int i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + next() % 3));
    for (int i = 0; i < m; ++i) pattern.push_back(static_cast<char>('a' + next() % 3));
    const size_t at = text.find(pattern);
    EXPECT_EQ(PosOf(pattern, text), at == std::string::npos ? 0 : static_cast<int>(at) + 1)
        << pattern << " in " << text;
  }
}

TEST(RepeatCharTest, Counts) {
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', -3), "");
  EXPECT_EQ(RepeatChar(' ', 5), "     ");
}

TEST(SplitAtBlanksTest, RunsOfBlanksSplitAndTabsStay) {
  EXPECT_EQ(SplitAtBlanks("lp -d laser -o raw"), (std::vector<std::string>{"lp", "-d", "laser", "-o", "raw"}));
  EXPECT_EQ(SplitAtBlanks("  lpr   -P\tx  "), (std::vector<std::string>{"lpr", "-P\tx"}));
  EXPECT_TRUE(SplitAtBlanks("   ").empty());
  EXPECT_TRUE(SplitAtBlanks("").empty());
}

// The loop ends only because each TakeLine call removes something from the view, at least the line
// end of an empty line.
std::vector<std::string> AllLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) lines.emplace_back(TakeLine(text));
  return lines;
}

TEST(TakeLineTest, LineEndsAreTakenOffAndALastLineNeedsNone) {
  EXPECT_EQ(AllLines("a\nb\r\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  // A closing line feed ends its line and does not start an empty one.
  EXPECT_EQ(AllLines("a\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(AllLines("\r\n\n"), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(AllLines("").empty());
}

// Only the carriage return just before the line feed is a line end's.
TEST(TakeLineTest, OtherCarriageReturnsStay) {
  // Of the two carriage returns before the line feed one stays. The last line loses its closing
  // one even though no line feed follows.
  EXPECT_EQ(AllLines("a\rb\r\r\nc\r"), (std::vector<std::string>{"a\rb\r", "c"}));
  std::string_view text = "\rx\ny";
  EXPECT_EQ(TakeLine(text), "\rx");
  EXPECT_EQ(text, "y");
}

}  // namespace
}  // namespace quire
