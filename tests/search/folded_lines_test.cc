#include "search/folded_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/image_builder.h"
#include "book/book_image.h"
#include "console/keyboard.h"
#include "text/strings.h"

namespace quire {
namespace {

class FoldedLinesTest : public ::testing::Test {
 protected:
  void BuildLines(const std::vector<std::string>& lines, bool packed) {
    ImageBuilder builder;
    builder.SetPackedTextFlag(packed ? 1 : 0);
    for (const std::string& line : lines) builder.AddLine(line);
    ImageBuilder::Result result = builder.Build();
    ASSERT_TRUE(result.ok) << result.error;
    image_ = result.image;
  }
  // The run's text cut at its carriage returns.
  std::vector<std::string> Lines() const { return LinesOf(folded_); }
  static std::vector<std::string> LinesOf(const FoldedLines& folded) {
    std::vector<std::string> lines(1);
    for (const char c : folded.Text()) {
      if (c == '\r') {
        lines.emplace_back();
      } else {
        lines.back().push_back(c);
      }
    }
    lines.pop_back();
    return lines;
  }

  BookImage image_;
  Book book_{image_};
  LineDecoder decoder_{book_};
  FoldedLines folded_{decoder_};
};

// Stored lines with every kind of byte that the plain text treats on its own.
const std::vector<std::string>& Samples() {
  static const std::vector<std::string> samples = {
      "plain text, Mixed Case and digits 123",
      "\ttab\tthen\x06 bold\x05 and \x03under\x04 and \x10italic\x11",
      "~tilde\x0c" "form feed \x01\x02 controls",
      "\x84\x8e\xa0 high bytes \xfe\xff",                        // phrases in a packed book
      std::string("\x01\x84\x8e\xa0 marked line"),              // marked: glyphs, not phrases
      "-C-screen only [X:prog] text",
      "[X:prog a b]visible",
      std::string("\x1b\x1e" "Hi\x1b\x00\x00" "79!", 10),        // a stored screen image
      std::string("\x00" "A\x00\x00" "65\x09", 7),              // numeric line with a repeated tab
      std::string(300, 'w'),                                    // cut at 255
      std::string(40, '\x84') + "tail",                         // phrases past 255 in a packed book
      std::string(33, '\t'),                                    // tabs past 255
      "",
  };
  return samples;
}

TEST_F(FoldedLinesTest, EveryLineIsItsUpperCasedPlainText) {
  for (const bool packed : {false, true}) {
    BuildLines(Samples(), packed);
    FoldedLines folded(decoder_);  // the text is built once for a book
    folded.Build(1, static_cast<uint16_t>(Samples().size()));
    const std::vector<std::string> lines = LinesOf(folded);
    ASSERT_EQ(lines.size(), Samples().size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], UpperText(decoder_.BuildPlainLine(static_cast<uint16_t>(i + 1), false).text))
          << "line " << i + 1 << (packed ? " packed" : " unpacked");
    }
  }
}

TEST_F(FoldedLinesTest, OnlyAToZAreFolded) {
  BuildLines({"az AZ @[`{ \x84\x94\x81\xa4"}, false);  // ä ö ü ñ stay as they are
  folded_.Build(1, 1);
  EXPECT_EQ(folded_.Text(), "AZ AZ @[`{ \x84\x94\x81\xa4\r");
}

TEST_F(FoldedLinesTest, RunsStopAtTheLastLineOfTheBook) {
  BuildLines({"one", "two"}, false);
  folded_.Build(2, 4);
  EXPECT_EQ(folded_.Text(), "TWO\r");
  folded_.Build(3, 4);
  EXPECT_EQ(folded_.Text(), "");
}

TEST_F(FoldedLinesTest, PlacesMapBackToTheLineAndItsPosition) {
  BuildLines({"first", "", "third line", "fourth"}, false);
  folded_.Build(1, 3);
  // FIRST\r \r THIRD LINE\r
  EXPECT_EQ(folded_.PlaceOf(0).line, 1);
  EXPECT_EQ(folded_.PlaceOf(4).position, 5);
  EXPECT_EQ(folded_.PlaceOf(7).line, 3);
  EXPECT_EQ(folded_.PlaceOf(7).position, 1);
  EXPECT_EQ(folded_.PlaceOf(13).position, 7);
  folded_.Build(3, 4);  // offsets count from the run's first line
  EXPECT_EQ(folded_.Text(), "THIRD LINE\rFOURTH\r");
  EXPECT_EQ(folded_.PlaceOf(0).line, 3);
  EXPECT_EQ(folded_.PlaceOf(11).line, 4);
  EXPECT_EQ(folded_.PlaceOf(13).position, 3);
}

// Building the text decodes the stored cell lines as one sequence of their own, from a fresh
// state: a repeated tab repeats the character before it in the book, whatever the screen drew.
TEST_F(FoldedLinesTest, CellLinesDecodeInReadingOrderFromAFreshState) {
  BuildLines({std::string("\x00\x09", 2), std::string("\x00" "A", 2), std::string("\x1b\x1e" "B", 3),
              std::string("\x00\x09", 2), std::string("\x00" "C", 2)},
             false);
  folded_.Build(3, 4);  // built from the first line on, whatever run is asked for first
  folded_.Build(1, 5);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"        ", "A", "B", "BBBBBBBB", "C"}));
}

// A line table whose lines do not follow one another in their chunk: each line is read from its
// own offset.
TEST_F(FoldedLinesTest, LinesOutOfOrderAreEachReadFromTheirOffset) {
  BuildLines({"alpha", "beta", "gamma x", "delta"}, false);
  image_.SetWord(header::kLineTable + 2 * 4, image_.LineOffset(1));
  folded_.Build(1, 4);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA X", "ALPHA"}));
}

// The search that passes over lines without the rarest character finds what one search over the
// whole run finds, whether that character is rare (line by line) or common (the whole run).
TEST_F(FoldedLinesTest, FindInRunAgreesWithOneSearchOverTheRun) {
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    std::string line;
    const int n = static_cast<int>(next() % 30);
    // x, y and z are rare enough to be looked for line by line; the others are not.
    for (int k = 0; k < n; ++k) line.push_back(next() % 100 == 0 ? "xyz"[next() % 3] : "abcde "[next() % 6]);
    lines.push_back(line);
  }
  BuildLines(lines, false);
  for (int round = 0; round < 500; ++round) {
    std::string pattern;
    const int m = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < m; ++k) pattern.push_back("ABCDEXYZ "[next() % 9]);
    const auto first = static_cast<uint16_t>(1 + next() % 200);
    const auto last = static_cast<uint16_t>(first + next() % 80);
    folded_.Build(first, last);
    EXPECT_EQ(folded_.FindInRun(pattern, folded_.RarestOf(pattern)), PosOf(pattern, folded_.Text()))
        << pattern << " in lines " << first << " to " << last;
  }
}

}  // namespace
}  // namespace quire
