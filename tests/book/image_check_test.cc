/*
 * Checks CheckImage, which returns an empty string for a book image it accepts and otherwise a
 * message about the first fault it meets. The parameterised cases each take the same small valid
 * image, overwrite header fields, table entries or chunk bytes, and compare the whole message, so
 * its wording and numbers are fixed here. Some pokes leave several faults behind, which pins down
 * the order of the checks as well. The other tests cover what must pass, such as unused room and
 * gaps between lines, and a few hostile line tables and counts that must not.
 */
#include "book/image_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "book/image_builder.h"
#include "tests/book/book_builders.h"

namespace quire {
namespace {

// Three lines in chunk 1 and two in chunk 2, two sections, a heading and an info line: room for
// every kind of fault.
BookImage SoundImage() {
  ImageBuilder builder;
  builder.SetTitle("Title");
  builder.AddHeading("Heading");
  builder.AddInfoLine("Info");
  // 80 columns and scheme 18 are the largest values accepted, so a sound result also shows that
  // both limits are inclusive. The fault cases use 81 and 19.
  builder.SetMarginWidth(80);
  builder.SetSchemeNumber(18);
  builder.StartSection("One");
  builder.AddLine("a");
  builder.AddLine(std::string(kChunkSize - 3, 'b'));  // fills chunk 1
  builder.StartSection("Two");
  builder.AddLine("c");
  builder.AddLine(std::string(20, 'd'));
  builder.AddLine("e");
  ImageBuilder::Result result = builder.Build();
  // This must be an EXPECT: an ASSERT returns without a value and does not compile in a function
  // that returns an image.
  EXPECT_TRUE(result.ok) << result.error;
  return result.image;
}

TEST(ImageCheckTest, BuiltImagesAreSound) {
  EXPECT_EQ(CheckImage(SoundImage()), "");
  EXPECT_EQ(CheckImage(testing::BuildBook({""})), "");
}

struct FaultCase {
  const char* name;
  // Edits a freshly built image in place, so no case sees the pokes of another.
  std::function<void(BookImage&)> poke;
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ImageFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ImageFaultTest, NamesTheFault) {
  BookImage image = SoundImage();
  GetParam().poke(image);
  EXPECT_EQ(CheckImage(image), GetParam().message);
}

// Writes only the count and leaves the entries it counts as they are.
void SetCount(BookImage& image, size_t offset, uint8_t count) { image.SetByte(offset, count); }

// The last argument makes each case name part of a test name, so the names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageFaultTest,
    ::testing::Values(
        FaultCase{"NoLines", [](BookImage& i) { i.SetWord(header::kLineCount, 0); },
                  "the line count is 0, outside 1 to 16800"},
        FaultCase{"TooManyLines", [](BookImage& i) { i.SetWord(header::kLineCount, 16801); },
                  "the line count is 16801, outside 1 to 16800"},
        FaultCase{"LimitsGoDown", [](BookImage& i) { testing::PokeChunkLimits(i, 2, 5, 4); },
                  "the last line of chunk 3 is 4, below that of chunk 2, 5"},
        FaultCase{"OffsetPastTheChunk", [](BookImage& i) { testing::PokeLineOffset(i, 4, 64600); },
                  "line 4 starts at offset 64600, past the end of chunk 2"},
        FaultCase{"OffsetAtTheChunkEnd", [](BookImage& i) { testing::PokeLineOffset(i, 1, kChunkSize); },
                  "line 1 starts at offset 64512, past the end of chunk 1"},
        FaultCase{"NoCarriageReturnAfterTheLine",
                  [](BookImage& i) {
                    // Line 2 is the last in chunk 1; its carriage return is the chunk's last.
                    i.SetChunkByte(1, kChunkSize - 1, 'x');
                  },
                  "line 2 starts at offset 2 of chunk 1, and no carriage return follows it in that chunk"},
        FaultCase{"OffsetPastTheLastCarriageReturn", [](BookImage& i) { testing::PokeLineOffset(i, 4, 25); },
                  "line 4 starts at offset 25 of chunk 2, and no carriage return follows it in that chunk"},
        FaultCase{"LinesOutOfOrder",
                  [](BookImage& i) {
                    testing::PokeLineOffset(i, 4, 23);
                    testing::PokeLineOffset(i, 5, 2);
                  },
                  "line 5 starts at offset 2 of chunk 2, before line 4 ends at offset 25"},
        FaultCase{"LineInsideTheOneBefore", [](BookImage& i) { testing::PokeLineOffset(i, 5, 10); },
                  "line 5 starts at offset 10 of chunk 2, before line 4 ends at offset 23"},
        FaultCase{"LineAtTheStartOfTheOneBefore", [](BookImage& i) { testing::PokeLineOffset(i, 2, 0); },
                  "line 2 starts at offset 0 of chunk 1, before line 1 ends at offset 2"},
        FaultCase{"LineMovedIntoAnEmptyChunk", [](BookImage& i) { testing::PokeChunkLimits(i, 2, 4, 4); },
                  "line 5 starts at offset 23 of chunk 4, and no carriage return follows it in that chunk"},
        FaultCase{"TooManySections",
                  [](BookImage& i) {
                    // Both counts rise together so that they still agree. 141 is also above the
                    // menu limit of 56, so the message shows that the section limit is reported
                    // first.
                    SetCount(i, header::kSectionCount, 141);
                    SetCount(i, header::kMenuCount, 141);
                  },
                  "the section count is 141, above 140"},
        FaultCase{"TooManyMenuTitles",
                  [](BookImage& i) {
                    // 57 is within the section limit of 140 and the two counts agree, so the menu
                    // limit of 56 is the one reported.
                    SetCount(i, header::kSectionCount, 57);
                    SetCount(i, header::kMenuCount, 57);
                  },
                  "the menu title count is 57, above 56"},
        FaultCase{"MenuCountDiffers", [](BookImage& i) { SetCount(i, header::kMenuCount, 1); },
                  "the menu title count is 1 but the section count is 2"},
        FaultCase{"SectionsOutOfOrder",
                  [](BookImage& i) {
                    // Equal starts are refused too: a section must start strictly after the one
                    // before it.
                    testing::PokeSections(i, {3, 3});
                  },
                  "section 2 starts at line 3, not after section 1 at line 3"},
        FaultCase{"SectionAtLineZero",
                  [](BookImage& i) {
                    // Lines are numbered from 1, so 0 is just below the range.
                    testing::PokeSections(i, {0, 3});
                  },
                  "section 1 starts at line 0, outside 1 to the line count 5"},
        FaultCase{"SectionPastTheLastLine",
                  [](BookImage& i) {
                    // The image has 5 lines, which makes 6 the first number past the end.
                    testing::PokeSections(i, {1, 6});
                  },
                  "section 2 starts at line 6, outside 1 to the line count 5"},
        FaultCase{"TooManyHeadings", [](BookImage& i) { SetCount(i, header::kHeadingCount, 4); },
                  "the heading line count is 4, above 3"},
        FaultCase{"TooManyInfoLines", [](BookImage& i) { SetCount(i, header::kInfoLineCount, 11); },
                  "the information line count is 11, above 10"},
        FaultCase{"LongTitle", [](BookImage& i) { i.SetByte(header::kBookTitle, 31); },
                  "the book title is 31 characters long, above its room of 30"},
        FaultCase{"LongHeading", [](BookImage& i) { i.SetByte(header::kHeadingLines, 41); },
                  "heading line 1 is 41 characters long, above its room of 40"},
        FaultCase{"LongMenuTitle", [](BookImage& i) { i.SetByte(header::kMenuTitles + 41, 41); },
                  "menu title 2 is 41 characters long, above its room of 40"},
        FaultCase{"LongInfoLine", [](BookImage& i) { i.SetByte(header::kInfoLines, 59); },
                  "information line 1 is 59 characters long, above its room of 58"},
        FaultCase{"WideMargin", [](BookImage& i) { i.SetByte(header::kMarginWidth, 81); },
                  "the margin is 81 columns wide, above 80"},
        FaultCase{"SchemeOutOfRange", [](BookImage& i) { i.SetByte(header::kSchemeNumber, 19); },
                  "the colour scheme is 19, above 18"},
        FaultCase{"FirstFaultWins",
                  [](BookImage& i) {
                    // The scheme is broken first and the line count second, yet the line count is
                    // reported: the order of the checks decides, not that of the pokes.
                    i.SetByte(header::kSchemeNumber, 19);
                    i.SetWord(header::kLineCount, 0);
                  },
                  "the line count is 0, outside 1 to 16800"}),
    [](const auto& info) { return std::string(info.param.name); });

// Room past the counts is not looked at: the builder's filler there is no fault, nor is
// anything else.
TEST(ImageCheckTest, IgnoresRoomPastTheCounts) {
  BookImage image = SoundImage();
  image.SetByte(header::kHeadingLines + 41, 200);
  image.SetByte(header::kInfoLines + 59, 200);
  image.SetByte(header::kMenuTitles + 41 * 2, 200);
  testing::PokeLineOffset(image, 6, 0xFFFF);
  image.SetWord(header::kSectionTable + 2 * 3, 0);
  image.SetChunkByte(4, 0, 'z');
  EXPECT_EQ(CheckImage(image), "");
}

// The lines of a chunk must come in order, but they need not be packed tightly: bytes that no
// line reaches are no fault.
TEST(ImageCheckTest, LinesMayLeaveRoomBetweenThem) {
  BookImage image = SoundImage();
  testing::PokeLineOffset(image, 4, 10);  // inside line 4's own bytes, after line 3's end
  testing::PokeLineOffset(image, 5, 24);  // the carriage return of line 5: an empty line
  EXPECT_EQ(CheckImage(image), "");
}

// Every line of a full book pointing at one long stored screen image: a find over such a book
// reads that image once per line, so the binder refuses it.
TEST(ImageCheckTest, RefusesLinesThatAllPointAtOneLine) {
  BookImage image;
  image.SetWord(header::kLineCount, kMaxLines);
  // With the limit of chunk 1 already at the last line, all 16800 lines belong to chunk 1.
  testing::PokeChunkLimits(image, kMaxLines, kMaxLines, kMaxLines);
  image.SetChunkByte(1, 0, 0x1B);
  // The text stops at 64508 and the carriage return follows at 64509, so a line starting at 0 ends
  // at 64510, the offset in the message.
  for (size_t at = 1; at < kChunkSize - 3; ++at) image.SetChunkByte(1, at, 'x');
  image.SetChunkByte(1, kChunkSize - 3, kCarriageReturn);
  for (int line = 1; line <= kMaxLines; ++line) testing::PokeLineOffset(image, line, 0);
  EXPECT_EQ(CheckImage(image), "line 2 starts at offset 0 of chunk 1, before line 1 ends at offset 64510");
}

TEST(ImageCheckTest, ReadsTheRawBytesNotTheClampedFields) {
  BookImage image = SoundImage();
  // LineCount() turns 65535 into 16800, an allowed value, so a check that used it would not see
  // the bad count.
  image.SetWord(header::kLineCount, 0xFFFF);
  EXPECT_EQ(image.LineCount(), kMaxLines);
  EXPECT_NE(CheckImage(image), "");
}

}  // namespace
}  // namespace quire
