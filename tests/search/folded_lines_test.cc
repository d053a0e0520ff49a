#include "search/folded_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/image_builder.h"
#include "book/book_image.h"
#include "console/keyboard.h"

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
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines(1);
    for (const char c : folded_.Text()) {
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
    folded_.Build(1, static_cast<uint16_t>(Samples().size()));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), Samples().size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], UpperText(decoder_.BuildPlainLine(static_cast<uint16_t>(i + 1), false)))
          << "line " << i + 1 << (packed ? " packed" : " unpacked");
    }
  }
}

TEST_F(FoldedLinesTest, OnlyAToZAreFolded) {
  BuildLines({"az AZ @[`{ \x84\x94\x81\xa4"}, false);  // ä ö ü ñ stay as they are
  folded_.Build(1, 1);
  EXPECT_EQ(folded_.Text(), "AZ AZ @[`{ \x84\x94\x81\xa4\r");
}

TEST_F(FoldedLinesTest, LinesAboveTheBookAreEmpty) {
  BuildLines({"one", "two"}, false);
  folded_.Build(2, 4);
  EXPECT_EQ(folded_.Text(), "TWO\r\r\r");
}

TEST_F(FoldedLinesTest, PlacesMapBackToTheLineAndItsPosition) {
  BuildLines({"first", "", "third line"}, false);
  folded_.Build(1, 3);
  // FIRST\r \r THIRD LINE\r
  EXPECT_EQ(folded_.PlaceOf(0).line, 1);
  EXPECT_EQ(folded_.PlaceOf(4).position, 5);
  EXPECT_EQ(folded_.PlaceOf(7).line, 3);
  EXPECT_EQ(folded_.PlaceOf(7).position, 1);
  EXPECT_EQ(folded_.PlaceOf(13).position, 7);
}

// A run is read ahead of the search; the lines after the hit must not leave their mark on the
// character that the next repeated tab repeats.
TEST_F(FoldedLinesTest, DecoderStateGoesBackToJustAfterTheHitLine) {
  BuildLines({std::string("\x00" "A", 2), std::string("\x00" "B", 2), std::string("\x00" "C", 2)}, false);
  folded_.Build(1, 3);
  EXPECT_EQ(decoder_.PrevChar, 'C');
  folded_.RestoreDecoderAfter(2);
  EXPECT_EQ(decoder_.PrevChar, 'B');
}

// With a pattern set, a line may be left empty, but only when its text cannot hold the pattern.
class FilteredRunTest : public FoldedLinesTest {
 protected:
  void ExpectOnlyLinesWithout(char rare) {
    const std::vector<std::string> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string full = UpperText(decoder_.BuildPlainLine(static_cast<uint16_t>(i + 1), false));
      if (full.find(rare) != std::string::npos) {
        EXPECT_EQ(lines[i], full) << "line " << i + 1;
      } else if (!lines[i].empty()) {
        EXPECT_EQ(lines[i], full) << "line " << i + 1;
      }
    }
  }
};

TEST_F(FilteredRunTest, LinesThatCanHoldTheRarestCharacterAreAllBuilt) {
  std::vector<std::string> lines = {"no match", "has x here", "\x01 marked \xe9 X", std::string("\x00\x00" "120", 5),
                                    "\xa1y", "ordinary words", "\x1b\x1e" "stored x", "six"};
  lines.resize(40, "nothing");  // the character stays rare enough to be looked for first
  BuildLines(lines, true);
  folded_.SetPattern("XVERY");  // X: only the letters give it
  folded_.Build(1, 40);
  ExpectOnlyLinesWithout('X');
  EXPECT_EQ(Lines()[0], "");
  folded_.SetPattern("VERY");  // V: the phrases "ever", " have " and "ive" give it too
  folded_.Build(1, 40);
  EXPECT_EQ(Lines()[4], "EVERY");
  EXPECT_EQ(Lines()[5], "");
}

// A line table whose lines do not follow one another in their chunk: every line is built.
TEST_F(FilteredRunTest, LinesOutOfOrderAreAllBuilt) {
  BuildLines({"alpha", "beta", "gamma x", "delta"}, false);
  image_.SetWord(header::kLineTable + 2 * 4, image_.LineOffset(1));
  folded_.SetPattern("X");
  folded_.Build(1, 4);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA X", "ALPHA"}));
}

// A character in most lines is not worth looking for first; the text comes out whole.
TEST_F(FilteredRunTest, CommonCharacterBuildsEveryLine) {
  std::vector<std::string> lines(40, "quiet");
  lines[7] = "loud";
  BuildLines(lines, false);
  folded_.SetPattern("Q");
  folded_.Build(1, 40);
  ExpectOnlyLinesWithout('Q');
  EXPECT_EQ(Lines()[7], "LOUD");
}

}  // namespace
}  // namespace quire
