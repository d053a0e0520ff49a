/*
 * Checks how a book image maps its fixed layout of bytes to fields: counts, strings, words and
 * tables in the header, then the text chunks behind it. The tests store raw bytes, through the
 * setters or a prepared vector, and read them back through a getter, so a wrong offset or a
 * missing clamp shows up as a wrong value. The later tests compare the two forms an image takes,
 * one holding its own bytes and one viewing bytes that the caller keeps alive.
 */
#include "book/book_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quire {
namespace {

// A count byte set far beyond its table reads as the table's size.
struct ClampCase {
  const char* name;
  size_t offset;
  uint8_t raw;
  // Wraps the getter under test, so that one test body can serve getters of different fields.
  std::function<int(const BookImage&)> read;
  int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails,
// instead of a dump of the struct's bytes.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class CountClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(CountClampTest, ClampsToTheTable) {
  const ClampCase& c = GetParam();
  BookImage image;
  image.SetByte(c.offset, c.raw);
  EXPECT_EQ(c.read(image), c.expected);
}

// Values past the limit come back as the limit: 57 menu titles read as 56, a margin of 81 as 80.
// The InRange cases must come back unchanged; the heading count of 2 would fail on a getter that
// returned its limit of 3 regardless.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountClampTest,
    ::testing::Values(ClampCase{"Headings", header::kHeadingCount, 255,
                                [](const BookImage& i) { return i.HeadingCount(); }, 3},
                      ClampCase{"HeadingsInRange", header::kHeadingCount, 2,
                                [](const BookImage& i) { return i.HeadingCount(); }, 2},
                      ClampCase{"Menu", header::kMenuCount, 57,
                                [](const BookImage& i) { return i.MenuCount(); }, 56},
                      ClampCase{"Sections", header::kSectionCount, 255,
                                [](const BookImage& i) { return i.SectionCount(); }, 140},
                      ClampCase{"SectionsInRange", header::kSectionCount, 140,
                                [](const BookImage& i) { return i.SectionCount(); }, 140},
                      ClampCase{"InfoLines", header::kInfoLineCount, 11,
                                [](const BookImage& i) { return i.InfoLineCount(); }, 10},
                      ClampCase{"Margin", header::kMarginWidth, 81,
                                [](const BookImage& i) { return int{i.MarginWidth()}; }, 80},
                      ClampCase{"MarginInRange", header::kMarginWidth, 80,
                                [](const BookImage& i) { return int{i.MarginWidth()}; }, 80}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineCountCase {
  uint16_t raw;
  uint16_t expected;
};

std::string NameOf(const LineCountCase& c) {
  return "raw_" + std::to_string(c.raw) + "_is_" + std::to_string(c.expected);
}
void PrintTo(const LineCountCase& c, std::ostream* os) { *os << NameOf(c); }

class LineCountClampTest : public ::testing::TestWithParam<LineCountCase> {};

TEST_P(LineCountClampTest, ClampsIntoOneTo16800) {
  BookImage image;
  image.SetWord(header::kLineCount, GetParam().raw);
  EXPECT_EQ(image.LineCount(), GetParam().expected);
}

// A stored 0 reads as 1, so a caller sees at least one line. 16801 is the first value cut at the
// top, and FFFFh would come out as 1 instead of 16800 if the word were compared as signed.
INSTANTIATE_TEST_SUITE_P(Cases, LineCountClampTest,
                         ::testing::Values(LineCountCase{0, 1}, LineCountCase{1, 1},
                                           LineCountCase{16800, 16800}, LineCountCase{16801, 16800},
                                           LineCountCase{0xFFFF, 16800}),
                         [](const auto& info) { return NameOf(info.param); });

TEST(BookImageTest, StringLengthIsClampedToItsCapacity) {
  BookImage image;
  // The fill runs well past the title's 30 characters, so a read that trusted the length byte of
  // 255 would return more than 30 of them. The length byte is set afterwards because the loop
  // starts on it.
  for (size_t i = 0; i < 60; ++i) image.SetByte(header::kBookTitle + i, 'T');
  image.SetByte(header::kBookTitle, 255);
  EXPECT_EQ(image.BookTitle(), std::string(30, 'T'));
  image.SetByte(header::kInfoLines + 59 * 9, 200);
  EXPECT_EQ(image.InfoLine(10).size(), 58u) << "the last info line would otherwise run past the header";
}

TEST(BookImageTest, SetStringCutsToTheCapacity) {
  BookImage image;
  // A menu title takes 41 bytes, a length and 40 characters, so title 56, the last, starts at 41 *
  // 55. The 50 characters given would run 10 bytes past its room if they were not cut.
  image.SetString(header::kMenuTitles + 41 * 55, kMenuTitleCapacity, std::string(50, 'm'));
  EXPECT_EQ(image.Byte(header::kMenuTitles + 41 * 55), 40);
  EXPECT_EQ(image.MenuTitle(56), std::string(40, 'm'));
  EXPECT_EQ(image.Byte(header::kMenuTitles + 41 * 56), 0) << "the byte after the last title is untouched";
}

TEST(BookImageTest, SetMenuTitleCutsToTheCapacity) {
  BookImage image;
  // SetMenuTitle takes the title's number, counted from 1, where SetString takes a byte offset and
  // a capacity; both have to cut at 40.
  image.SetMenuTitle(56, std::string(50, 'm'));
  EXPECT_EQ(image.MenuTitle(56), std::string(40, 'm'));
}

TEST(BookImageTest, TablesSitAtTheirOffsets) {
  BookImage image;
  image.SetString(header::kHeadingLines + 41 * 2, 40, "third heading");
  image.SetString(header::kMenuTitles + 41 * 1, 40, "second title");
  image.SetString(header::kInfoLines + 59 * 9, 58, "tenth info");
  image.SetWord(2470 + 2 * 16800, 0x1234);
  image.SetWord(36071 + 2 * 140, 0x4321);
  image.SetWord(2460, 777);
  EXPECT_EQ(image.HeadingLine(3), "third heading");
  EXPECT_EQ(image.MenuTitle(2), "second title");
  EXPECT_EQ(image.InfoLine(10), "tenth info");
  EXPECT_EQ(image.LineOffset(16800), 0x1234);
  EXPECT_EQ(image.SectionStart(140), 0x4321);
  EXPECT_EQ(image.ChunkLimit(3), 777);
}

TEST(BookImageTest, IndicesOutsideTheTablesReadNothing) {
  // With no zero byte anywhere, a getter that read past its table would return something other
  // than "" or 0. The indices tried are 0 and the first one after a table's end.
  std::vector<uint8_t> bytes(kImageSize, 'I');
  const BookImage image(bytes);
  EXPECT_EQ(image.HeadingLine(0), "");
  EXPECT_EQ(image.HeadingLine(4), "");
  EXPECT_EQ(image.MenuTitle(57), "");
  EXPECT_EQ(image.InfoLine(11), "");
  EXPECT_EQ(image.SectionStart(0), 0);
  EXPECT_EQ(image.SectionStart(141), 0);
  EXPECT_EQ(image.LineOffset(16801), 0);
}

TEST(BookImageTest, WordsAreLittleEndian) {
  BookImage image;
  image.SetWord(header::kLineCount, 0x0102);
  EXPECT_EQ(image.Byte(header::kLineCount), 0x02);
  EXPECT_EQ(image.Byte(header::kLineCount + 1), 0x01);
  EXPECT_EQ(image.Word(header::kLineCount), 0x0102);
}

TEST(BookImageTest, HeaderAccessStopsAtTheHeader) {
  BookImage image;
  // This byte lies directly behind the header, where the write to offset kHeaderSize would land if
  // it were let through. It is set first so that the later check can tell 55h from 66h.
  image.SetChunkByte(1, 0, 0x55);
  image.SetByte(kHeaderSize, 0x66);
  EXPECT_EQ(image.Byte(kHeaderSize), 0) << "offsets past the header read 0";
  EXPECT_EQ(image.ChunkByte(1, 0), 0x55) << "a header write past its end does not reach the text";
  // This word straddles the header's end. Its low byte CDh is stored, its high byte ABh is
  // dropped, and reading the word back takes 0 for the missing half.
  image.SetWord(kHeaderSize - 1, 0xABCD);
  EXPECT_EQ(image.Byte(kHeaderSize - 1), 0xCD);
  EXPECT_EQ(image.Word(kHeaderSize - 1), 0x00CD);
}

TEST(BookImageTest, ChunkReadsCarriageReturnsOutsideItself) {
  std::vector<uint8_t> bytes(kImageSize, 'x');
  BookImage image(bytes);
  EXPECT_EQ(image.ChunkByte(4, kChunkSize - 1), 'x');
  EXPECT_EQ(image.ChunkByte(4, kChunkSize), kCarriageReturn);
  // An offset this large would wrap round to the byte before the chunk if it were added to the
  // chunk's start before being checked.
  EXPECT_EQ(image.ChunkByte(1, SIZE_MAX), kCarriageReturn);
  // Chunks are numbered 1 to 4, so 0 and 5 are the nearest numbers outside.
  EXPECT_EQ(image.ChunkByte(0, 0), kCarriageReturn);
  EXPECT_EQ(image.ChunkByte(5, 0), kCarriageReturn);
  image.SetChunkByte(1, kChunkSize, 'y');
  image.SetChunkByte(5, 0, 'y');
  EXPECT_EQ(image.ChunkByte(2, 0), 'x') << "a write past chunk 1 does not reach chunk 2";
}

TEST(BookImageTest, ChunksFollowTheHeaderInOrder) {
  std::vector<uint8_t> bytes(kImageSize, 0);
  // The loop counts from 0 while ChunkByte counts from 1, so k = 3 puts 'd' at the start of chunk
  // 4.
  for (int k = 0; k < kChunkCount; ++k) bytes[kHeaderSize + static_cast<size_t>(k) * kChunkSize] = 'a' + k;
  const BookImage image(bytes);
  EXPECT_EQ(image.ChunkByte(1, 0), 'a');
  EXPECT_EQ(image.ChunkByte(4, 0), 'd');
}

TEST(BookImageTest, InputOfTheWrongSizeIsPaddedOrCut) {
  const std::vector<uint8_t> small(10, 7);
  const BookImage padded(small);
  EXPECT_EQ(padded.Bytes().size(), kImageSize);
  // Offset 9 is the last byte given, and offset 10 the first one padded with 0.
  EXPECT_EQ(padded.Byte(9), 7);
  EXPECT_EQ(padded.Byte(10), 0);
  const std::vector<uint8_t> large(kImageSize + 100, 7);
  EXPECT_EQ(BookImage(large).Bytes().size(), kImageSize);
}

TEST(BookImageTest, ViewReadsTheBytesInPlace) {
  std::vector<uint8_t> bytes(kImageSize, 0);
  // The span's fixed extent makes a whole image part of the type, so View needs no padding or
  // cutting. The vector must outlive the image and must not reallocate.
  const BookImage image = BookImage::View(std::span<const uint8_t, kImageSize>(bytes.data(), kImageSize));
  bytes[header::kLineCount] = 7;
  // Three whole chunks in, plus 5, is offset 5 of chunk 4.
  bytes[kHeaderSize + 3 * kChunkSize + 5] = 'z';
  EXPECT_EQ(image.LineCount(), 7) << "a copy would not see a later change";
  EXPECT_EQ(image.ChunkByte(4, 5), 'z');
  EXPECT_EQ(image.Bytes().data(), bytes.data());
  EXPECT_EQ(image.Bytes().size(), kImageSize);
}

TEST(BookImageTest, ViewNeverWritesToItsBytes) {
  const std::vector<uint8_t> original(kImageSize, 'v');
  std::vector<uint8_t> bytes = original;
  BookImage image = BookImage::View(std::span<const uint8_t, kImageSize>(bytes.data(), kImageSize));
  // On a view the byte, word, string and chunk writes have no effect, while the scheme, menu style
  // and menu title setters keep their values apart from the viewed bytes.
  image.SetByte(header::kMarginWidth, 1);
  image.SetWord(header::kLineCount, 2);
  image.SetString(header::kBookTitle, kTitleCapacity, "title");
  image.SetChunkByte(1, 0, 3);
  image.SetSchemeNumber(4);
  image.SetMenuStyle(2);
  image.SetMenuTitle(1, "menu");
  EXPECT_EQ(bytes, original);
  EXPECT_EQ(image.ChunkByte(1, 0), 'v');
}

// What the reader changes while it runs reads back through the fields in either form, and the
// stored bytes keep the book as it was bound.
TEST(BookImageTest, ChangedFieldsReadBackAndLeaveTheStoredBytes) {
  std::vector<uint8_t> bytes(kImageSize, 0);
  bytes[header::kSchemeNumber] = 10;
  bytes[header::kMenuStyle] = 7;
  // A string is stored as its length followed by its characters, here 3 and "abc".
  bytes[header::kMenuTitles] = 3;
  bytes[header::kMenuTitles + 1] = 'a';
  bytes[header::kMenuTitles + 2] = 'b';
  bytes[header::kMenuTitles + 3] = 'c';
  const std::vector<uint8_t> original = bytes;
  BookImage owned(bytes);
  BookImage viewed = BookImage::View(std::span<const uint8_t, kImageSize>(bytes.data(), kImageSize));
  // The same steps run on both forms, since the scheme, menu style and menu titles must behave
  // alike whether or not the image holds its own bytes.
  for (BookImage* image : {&owned, &viewed}) {
    EXPECT_EQ(image->SchemeNumber(), 10);
    EXPECT_EQ(image->MenuStyle(), 7);
    EXPECT_EQ(image->MenuTitle(1), "abc");
    image->SetSchemeNumber(3);
    image->SetMenuStyle(1);
    // Longer than the stored "abc" and ending in blanks, which have to survive because padded menu
    // titles depend on them.
    image->SetMenuTitle(1, "ab   ");
    EXPECT_EQ(image->SchemeNumber(), 3);
    EXPECT_EQ(image->MenuStyle(), 1);
    EXPECT_EQ(image->MenuTitle(1), "ab   ");
    EXPECT_EQ(image->MenuTitle(2), "") << "the other titles read as stored";
    EXPECT_TRUE(std::equal(original.begin(), original.end(), image->Bytes().begin()));
  }
}

TEST(BookImageTest, CopiesOfAnOwnedImageAreApart) {
  BookImage image;
  image.SetByte(header::kMarginWidth, 5);
  // The copy is made between two writes, so it must keep the 5 when the source changes to 6.
  BookImage copy = image;
  image.SetByte(header::kMarginWidth, 6);
  EXPECT_EQ(copy.MarginWidth(), 5);
  EXPECT_NE(copy.Bytes().data(), image.Bytes().data());
}

}  // namespace
}  // namespace quire
