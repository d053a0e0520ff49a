/*
 * Checks that ImageBuilder turns headings, sections, information lines and text lines into a book
 * image, or refuses with a message naming the figure at fault. A test adds content in reading
 * order, calls Build and reads the image back through BookImage or Book. Order matters because a
 * section starts at the next line added. The tests cover field values, the filler in unused header
 * room, the cutting of long strings, the spread of lines over four chunks and the refusals.
 */
#include "book/image_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "book/book.h"
#include "tests/book/book_builders.h"

namespace quire {
namespace {

using testing::Bytes;

// The byte value is 49h, so an unused word reads as 4949h.
constexpr uint8_t kFiller = 'I';

ImageBuilder::Result BuildOrFail(const ImageBuilder& builder) {
  ImageBuilder::Result result = builder.Build();
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns a result.
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.error, "");
  return result;
}

TEST(ImageBuilderTest, WritesTheHeaderFields) {
  ImageBuilder builder;
  builder.SetMarginWidth(4);
  builder.SetSchemeNumber(7);
  builder.SetTitle("A Title");
  builder.AddHeading("Heading one");
  builder.AddHeading("Heading two");
  builder.SetMenuStyle(2);
  builder.AddInfoLine("info");
  builder.SetOutputOptions(3);
  builder.SetPackedTextFlag(1);
  builder.AddLine("before");
  builder.StartSection("First");
  builder.AddLine("one");
  builder.AddLine("two");
  builder.StartSection("Second");
  builder.AddLine("three");
  const BookImage image = BuildOrFail(builder).image;
  EXPECT_EQ(image.MarginWidth(), 4);
  EXPECT_EQ(image.SchemeNumber(), 7);
  EXPECT_EQ(image.BookTitle(), "A Title");
  EXPECT_EQ(image.HeadingCount(), 2);
  EXPECT_EQ(image.HeadingLine(2), "Heading two");
  EXPECT_EQ(image.MenuStyle(), 2);
  EXPECT_EQ(image.InfoLineCount(), 1);
  EXPECT_EQ(image.InfoLine(1), "info");
  EXPECT_EQ(image.OutputOptions(), 3);
  EXPECT_EQ(image.PackedTextFlag(), 1);
  EXPECT_EQ(image.LineCount(), 4);
  // StartSection supplies both a menu title and a section start, so the two counts agree.
  EXPECT_EQ(image.MenuCount(), 2);
  EXPECT_EQ(image.SectionCount(), 2);
  EXPECT_EQ(image.MenuTitle(1), "First");
  EXPECT_EQ(image.MenuTitle(2), "Second");
  EXPECT_EQ(image.SectionStart(1), 2);
  EXPECT_EQ(image.SectionStart(2), 4);
}

TEST(ImageBuilderTest, FillsUnusedHeaderRoom) {
  ImageBuilder builder;
  builder.SetTitle("ab");
  builder.AddHeading("h");
  builder.StartSection("s");
  builder.AddLine("line");
  const BookImage image = BuildOrFail(builder).image;
  EXPECT_EQ(image.Byte(0), kFiller);
  for (size_t offset = 2462; offset < 2470; ++offset) EXPECT_EQ(image.Byte(offset), kFiller) << offset;
  // "ab" takes a length byte and two characters, which makes offset 3 the first unused byte of the
  // title.
  EXPECT_EQ(image.Byte(header::kBookTitle + 3), kFiller) << "string room after its length";
  EXPECT_EQ(image.Byte(header::kHeadingLines + 2), kFiller);
  EXPECT_EQ(image.Byte(header::kHeadingLines + 41), kFiller)
      << "a heading past the count, length byte included";
  // Title 56 is the last slot, so the filler has to reach the end of the menu table.
  EXPECT_EQ(image.Byte(header::kMenuTitles + 41 * 55), kFiller);
  EXPECT_EQ(image.Word(header::kLineTable + 4), 0x4949) << "LineTable entries past the count";
  EXPECT_EQ(image.Word(header::kSectionTable + 4), 0x4949) << "SectionTable entries past the count";
  // No information line was added, so even the first one's length byte is filler.
  EXPECT_EQ(image.Byte(header::kInfoLines), kFiller);
  // "line" and its carriage return take offsets 0 to 4. Behind them the text area holds 0, not the
  // header's filler.
  EXPECT_EQ(image.ChunkByte(1, 5), 0) << "unused chunk room";
  EXPECT_EQ(image.ChunkByte(2, 0), 0);
}

TEST(ImageBuilderTest, CutsStringsToTheirCapacity) {
  ImageBuilder builder;
  // Overlong strings are cut without failing the build: 35 characters to 30, 45 to 40 and 70 to
  // 58.
  builder.SetTitle(std::string(35, 't'));
  builder.AddHeading(std::string(45, 'h'));
  builder.StartSection(std::string(45, 'm'));
  builder.AddInfoLine(std::string(70, 'i'));
  builder.AddLine("x");
  const BookImage image = BuildOrFail(builder).image;
  EXPECT_EQ(image.BookTitle(), std::string(30, 't'));
  EXPECT_EQ(image.HeadingLine(1), std::string(40, 'h'));
  EXPECT_EQ(image.MenuTitle(1), std::string(40, 'm'));
  EXPECT_EQ(image.InfoLine(1), std::string(58, 'i'));
  EXPECT_EQ(image.Byte(header::kHeadingLines + 41), kFiller) << "the cut heading stays inside its own room";
}

TEST(ImageBuilderTest, StoresLinesWithCarriageReturns) {
  ImageBuilder builder;
  builder.AddLine("ab");
  builder.AddLine("");
  // 00h, 1Bh and FFh are stored as given; a line may hold them, unlike a carriage return.
  builder.AddLine(Bytes({0x00, 0x1B, 0xFF}));
  const BookImage image = BuildOrFail(builder).image;
  const std::string expected = Bytes({'a', 'b', 0x0D, 0x0D, 0x00, 0x1B, 0xFF, 0x0D});
  // The cast is needed where char is signed: FFh would otherwise compare as -1 against 255.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(image.ChunkByte(1, i), uint8_t(expected[i])) << i;
  EXPECT_EQ(image.LineOffset(1), 0);
  EXPECT_EQ(image.LineOffset(2), 3);
  EXPECT_EQ(image.LineOffset(3), 4);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(image.ChunkLimit(k), 3) << "unused limits are LineCount";
}

// A line moves on to the next chunk exactly when it and its carriage return no longer fit.
TEST(ImageBuilderTest, LinesMoveOnWhenTheyDoNotFit) {
  ImageBuilder builder;
  builder.AddLine(std::string(kChunkSize - 3, 'a'));  // leaves 2 bytes
  builder.AddLine("b");                               // fits exactly
  builder.AddLine("");                                // chunk 1 is full
  builder.AddLine(std::string(kChunkSize - 1, 'c'));  // fills chunk 3 alone
  builder.AddLine("dd");
  BookImage image = BuildOrFail(builder).image;
  EXPECT_EQ(image.ChunkLimit(1), 2);
  EXPECT_EQ(image.ChunkLimit(2), 3);
  EXPECT_EQ(image.ChunkLimit(3), 4);
  Book book(image);
  const LineLocation expected[] = {{1, 0}, {1, kChunkSize - 2}, {2, 0}, {3, 0}, {4, 0}};
  for (uint16_t line = 1; line <= 5; ++line) {
    const LineLocation location = book.LocateLine(line);
    EXPECT_EQ(location.chunk, expected[line - 1].chunk) << line;
    EXPECT_EQ(location.offset, expected[line - 1].offset) << line;
  }
  // In both full chunks the last byte is the line's own carriage return, not one supplied for a
  // read past the end.
  EXPECT_EQ(image.ChunkByte(1, kChunkSize - 1), kCarriageReturn);
  EXPECT_EQ(image.ChunkByte(3, kChunkSize - 1), kCarriageReturn);
}

TEST(ImageBuilderTest, TakesTheLargestBook) {
  ImageBuilder builder;
  for (int i = 0; i < 3; ++i) builder.AddHeading("h");
  for (int i = 0; i < 10; ++i) builder.AddInfoLine("i");
  for (int i = 0; i < kMaxLines; ++i) {
    // A section would start every 100 lines, 168 in all, so the count is checked to stop at 56.
    // Each is started just before a line is added, because a section without lines is refused.
    if (i % 100 == 0 && builder.SectionCount() < kMaxMenuTitles) builder.StartSection("s");
    builder.AddLine(std::string(14, 'x'));  // 16800 lines of 15 bytes need all four chunks
  }
  const BookImage image = BuildOrFail(builder).image;
  EXPECT_EQ(image.LineCount(), kMaxLines);
  EXPECT_EQ(image.SectionCount(), kMaxMenuTitles);
  EXPECT_EQ(image.ChunkLimit(3), 3 * (kChunkSize / 15));
}

// Books that cannot be built, and the figure each refusal names.
struct RefusalCase {
  const char* name;
  std::function<void(ImageBuilder&)> fill;
  // A part of the message is enough; the test searches for it, so the wording around it may
  // change.
  std::string says;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, RefusesAndSaysWhy) {
  ImageBuilder builder;
  // Each case fills a fresh builder, and the refusal is reported by Build, not by the call that
  // added the excess.
  GetParam().fill(builder);
  const ImageBuilder::Result result = builder.Build();
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find(GetParam().says), std::string::npos) << result.error;
}

// A length of 0 adds empty lines, which lets the case with 16801 lines fit in one chunk and fail
// on the count alone.
void Lines(ImageBuilder& b, int n, size_t length = 1) {
  for (int i = 0; i < n; ++i) b.AddLine(std::string(length, 'x'));
}

// Each case breaks one rule and keeps clear of the others, so the message can be tied to it. For
// the fifth chunk, two lines of 40001 bytes exceed 64512, so a chunk takes one line and the fifth
// has no room. The text is refused although its 200005 bytes are fewer than four chunks hold
// together.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        RefusalCase{"NoLines", [](ImageBuilder&) {}, "no lines"},
        RefusalCase{"NoLinesButASection", [](ImageBuilder& b) { b.StartSection("s"); }, "no lines"},
        RefusalCase{"TooManyLines", [](ImageBuilder& b) { Lines(b, kMaxLines + 1, 0); }, "16801 lines"},
        RefusalCase{"TooManySections",
                    [](ImageBuilder& b) {
                      // One section more than the 56 allowed, each with a line of its own so that
                      // none is refused as empty.
                      for (int i = 0; i < 57; ++i) {
                        b.StartSection("s");
                        b.AddLine("x");
                      }
                    },
                    "57 sections"},
        RefusalCase{"TooManyHeadings",
                    [](ImageBuilder& b) {
                      for (int i = 0; i < 4; ++i) b.AddHeading("h");
                      // One line, so that the book is not refused for having none.
                      Lines(b, 1);
                    },
                    "4 heading lines"},
        RefusalCase{"TooManyInfoLines",
                    [](ImageBuilder& b) {
                      for (int i = 0; i < 11; ++i) b.AddInfoLine("i");
                      Lines(b, 1);
                    },
                    "11 information lines"},
        RefusalCase{"CarriageReturnInALine",
                    [](ImageBuilder& b) {
                      // Two good lines first, so the message must give the number of the bad line,
                      // 3.
                      Lines(b, 2);
                      b.AddLine("a\rb");
                    },
                    "line 3 holds a carriage return"},
        RefusalCase{"LineLongerThanAChunk",
                    [](ImageBuilder& b) {
                      Lines(b, 1);
                      // The text alone would fill a chunk, but its carriage return makes it one
                      // byte too long.
                      b.AddLine(std::string(kChunkSize, 'x'));
                    },
                    "line 2 is 64512 bytes long"},
        RefusalCase{
            "TextNeedsAFifthChunk", [](ImageBuilder& b) { Lines(b, 5, 40000); },
            "line 5 (40001 bytes with its carriage return) does not fit, and the whole text needs 200005"},
        RefusalCase{"SectionWithNoLinesAfterIt",
                    [](ImageBuilder& b) {
                      Lines(b, 3);
                      b.StartSection("Last");
                    },
                    "section 1 \"Last\" has no lines after it"},
        RefusalCase{"TwoSectionsAtOneLine",
                    [](ImageBuilder& b) {
                      b.StartSection("One");
                      Lines(b, 1);
                      b.StartSection("Two");
                      b.StartSection("Three");
                      Lines(b, 1);
                    },
                    "section 2 \"Two\" has no lines: section 3 also starts at line 2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
