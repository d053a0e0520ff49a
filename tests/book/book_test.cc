/*
 * Checks the lookups a Book makes over a BookImage: which chunk and offset a line is at, which
 * section holds it, and how menu titles are padded to one width. A Book works on the image handed
 * to it and does not take a copy, so the image has to outlive it, and the padding shows up when
 * the image is read. Lookup tests either poke the header tables directly, to reach odd values, or
 * lay out real lines with BuildBook.
 */
#include "book/book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/book/book_builders.h"

namespace quire {
namespace {

using testing::BuildBook;
using testing::PokeChunkLimits;
using testing::PokeSections;

struct LocateCase {
  // The last line held by chunks 1, 2 and 3; lines above the third limit are in chunk 4.
  uint16_t limits[3];
  uint16_t line;
  int chunk;
};

std::string NameOf(const LocateCase& c) {
  return "limits_" + std::to_string(c.limits[0]) + "_" + std::to_string(c.limits[1]) + "_" +
         std::to_string(c.limits[2]) + "_line_" + std::to_string(c.line) + "_in_chunk_" +
         std::to_string(c.chunk);
}
void PrintTo(const LocateCase& c, std::ostream* os) { *os << NameOf(c); }

class LocateLineTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateLineTest, PicksTheChunkByTheLimits) {
  const LocateCase& c = GetParam();
  BookImage image;
  image.SetWord(header::kLineCount, kMaxLines);
  PokeChunkLimits(image, c.limits[0], c.limits[1], c.limits[2]);
  // The offset comes straight from the line's table entry; the limits affect the chunk number
  // alone.
  testing::PokeLineOffset(image, c.line, 1234);
  Book book(image);
  const LineLocation location = book.LocateLine(c.line);
  EXPECT_EQ(location.chunk, c.chunk);
  EXPECT_EQ(location.offset, 1234);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateLineTest,
    ::testing::Values(LocateCase{{100, 200, 300}, 1, 1}, LocateCase{{100, 200, 300}, 100, 1},
                      LocateCase{{100, 200, 300}, 101, 2}, LocateCase{{100, 200, 300}, 200, 2},
                      LocateCase{{100, 200, 300}, 201, 3}, LocateCase{{100, 200, 300}, 300, 3},
                      LocateCase{{100, 200, 300}, 301, 4}, LocateCase{{100, 200, 300}, 350, 4},
                      // Equal limits leave a chunk empty.
                      LocateCase{{100, 100, 300}, 101, 3},
                      // Limits above 32767 compare unsigned.
                      LocateCase{{40000, 50000, 60000}, 16800, 1}, LocateCase{{10, 0x8000, 0xFFFF}, 11, 2}),
    [](const auto& info) { return NameOf(info.param); });

// Lines laid out by the builder are found where it put them, across chunks.
TEST(BookTest, LocatesBuiltLinesAcrossChunks) {
  const std::string long_line(40000, 'x');
  BookImage image = BuildBook({"a", long_line, long_line, "b"});
  Book book(image);
  const LineLocation second = book.LocateLine(2);
  EXPECT_EQ(second.chunk, 1);
  EXPECT_EQ(second.offset, 2);
  const LineLocation third = book.LocateLine(3);
  EXPECT_EQ(third.chunk, 2);
  EXPECT_EQ(third.offset, 0) << "the first line of a chunk starts at 0";
  EXPECT_EQ(book.Line(3)[0], 'x');
  EXPECT_EQ(book.LocateLine(4).offset, 40001);
  EXPECT_EQ(book.Line(4)[0], 'b');
}

// A line's bytes are a value: reading one line's never depends on which line was read before,
// and past the chunk's end they read as carriage returns.
TEST(BookTest, ALinesBytesDoNotDependOnTheLineReadBefore) {
  const std::string long_line(40000, 'x');
  BookImage image = BuildBook({"a", long_line, long_line, "b"});
  Book book(image);
  // Both values are fetched before either is read, and they come from different chunks, so a
  // buffer shared between calls would show here.
  const LineBytes first = book.Line(1);
  const LineBytes fourth = book.Line(4);
  EXPECT_EQ(first[0], 'a');
  EXPECT_EQ(fourth[0], 'b');
  EXPECT_EQ(first[1], kCarriageReturn);
  // This index lies outside the chunk whatever the line's offset is.
  EXPECT_EQ(fourth[kChunkSize], kCarriageReturn);
  EXPECT_EQ(book.Line(0)[0], kCarriageReturn);
  EXPECT_EQ(book.Line(5)[0], kCarriageReturn);
}

TEST(BookTest, EmptyLinesAreLoneCarriageReturns) {
  BookImage image = BuildBook({"", "", "~"});
  Book book(image);
  // An empty line still takes one byte for its carriage return, so the three lines start at 0, 1
  // and 2.
  for (uint16_t line = 1; line <= 3; ++line) EXPECT_EQ(book.LocateLine(line).offset, line - 1);
  EXPECT_EQ(book.Line(1)[0], kCarriageReturn);
  EXPECT_EQ(book.Line(2)[0], kCarriageReturn);
  EXPECT_EQ(book.Line(3)[0], '~');
  EXPECT_EQ(book.Line(3)[1], kCarriageReturn);
}

// The section that holds a line, as (first line, last line).
struct SectionCase {
  // First lines of the sections, in ascending order; an empty list stands for a book without
  // sections.
  std::vector<uint16_t> starts;
  uint16_t line;
  uint16_t first;
  uint16_t last;
};

std::string NameOf(const SectionCase& c) {
  std::string name = c.starts.empty() ? "no_sections" : "sections_at";
  for (const uint16_t start : c.starts) name += "_" + std::to_string(start);
  return name + "_line_" + std::to_string(c.line) + "_in_" + std::to_string(c.first) + "_to_" +
         std::to_string(c.last);
}
void PrintTo(const SectionCase& c, std::ostream* os) { *os << NameOf(c); }

class SectionLookupTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SectionLookupTest, GivesTheSectionRange) {
  const SectionCase& c = GetParam();
  BookImage image;
  // The last section has no successor to end it, so it runs to this line count.
  image.SetWord(header::kLineCount, 350);
  PokeSections(image, c.starts);
  const Book book(image);
  EXPECT_EQ(book.SectionStartOf(c.line), c.first);
  EXPECT_EQ(book.SectionEndOf(c.line), c.last);
}

const std::vector<uint16_t> kThree = {5, 40, 120};

INSTANTIATE_TEST_SUITE_P(Cases, SectionLookupTest,
                         ::testing::Values(SectionCase{kThree, 1, 5, 39}, SectionCase{kThree, 4, 5, 39},
                                           SectionCase{kThree, 5, 5, 39}, SectionCase{kThree, 39, 5, 39},
                                           SectionCase{kThree, 40, 40, 119},
                                           SectionCase{kThree, 119, 40, 119},
                                           SectionCase{kThree, 120, 120, 350},
                                           SectionCase{kThree, 350, 120, 350}, SectionCase{{10}, 3, 10, 350},
                                           SectionCase{{10}, 10, 10, 350}, SectionCase{{10}, 350, 10, 350},
                                           SectionCase{{}, 1, 1, 350}, SectionCase{{}, 200, 1, 350},
                                           SectionCase{{}, 350, 1, 350}, SectionCase{{1, 2}, 1, 1, 1},
                                           SectionCase{{1, 2}, 2, 2, 350}),
                         [](const auto& info) { return NameOf(info.param); });

// With no sections the lookups must not read the table at all: here it holds nonsense.
TEST(BookTest, NoSectionsIgnoresTheTable) {
  BookImage image;
  image.SetWord(header::kLineCount, 50);
  PokeSections(image, {30, 20, 10});
  // PokeSections sets the count as well, so it has to be cleared afterwards; the table keeps its
  // descending entries.
  image.SetByte(header::kSectionCount, 0);
  const Book book(image);
  EXPECT_EQ(book.SectionStartOf(25), 1);
  EXPECT_EQ(book.SectionEndOf(25), 50);
}

TEST(BookTest, HugeSectionCountStaysInTheTable) {
  BookImage image(std::vector<uint8_t>(kImageSize, 0xFF));
  image.SetWord(header::kLineCount, 50);
  const Book book(image);
  EXPECT_EQ(book.SectionStartOf(25), 0xFFFF);
  EXPECT_EQ(book.SectionEndOf(25), 0xFFFE);
}

class PadMenuTitlesTest : public ::testing::Test {
 protected:
  void SetTitles(const std::vector<std::string>& titles) {
    // PadMenuTitles takes the number of titles to handle from this byte.
    image_.SetByte(header::kMenuCount, static_cast<uint8_t>(titles.size()));
    for (size_t i = 0; i < titles.size(); ++i) {
      image_.SetString(header::kMenuTitles + 41 * i, kMenuTitleCapacity, titles[i]);
    }
  }
  BookImage image_;
  // Declared after image_ because members are initialised in order of declaration, and the Book is
  // tied to that image.
  Book book_{image_};
};

TEST_F(PadMenuTitlesTest, TrimsAndPadsToTheLongest) {
  // Without their trailing blanks the titles are 8, 8, 1 and 0 long. The width is therefore 8, not
  // the 11 of the first title as stored, and the blank title becomes 8 blanks.
  SetTitles({"abcdefgh   ", "abcdefgh", "a", "    "});
  book_.PadMenuTitles();
  EXPECT_EQ(book_.MenuTitleWidth(), 8);
  EXPECT_EQ(image_.MenuTitle(1), "abcdefgh");
  EXPECT_EQ(image_.MenuTitle(2), "abcdefgh");
  EXPECT_EQ(image_.MenuTitle(3), "a       ");
  EXPECT_EQ(image_.MenuTitle(4), "        ");
}

TEST_F(PadMenuTitlesTest, TrimsBlanksOnlyAtTheEnd) {
  // Nine characters, of which the last two blanks go. The tab is not trimmed, so it also protects
  // the blank in front of it and the width is 7.
  SetTitles({"  a\tb \t  ", "xy"});
  book_.PadMenuTitles();
  EXPECT_EQ(book_.MenuTitleWidth(), 7);
  EXPECT_EQ(image_.MenuTitle(1), "  a\tb \t");
  EXPECT_EQ(image_.MenuTitle(2), "xy     ");
}

TEST_F(PadMenuTitlesTest, LeavesTitlesPastTheCount) {
  SetTitles({"long title", "b"});
  // Written to the third slot while the count stays 2, so its trailing blanks show whether the
  // padding went past the count.
  image_.SetString(header::kMenuTitles + 41 * 2, kMenuTitleCapacity, "unused   ");
  book_.PadMenuTitles();
  EXPECT_EQ(image_.MenuTitle(3), "unused   ");
}

TEST_F(PadMenuTitlesTest, NoTitlesGivesWidthZero) {
  // A width left over from earlier must be replaced even when there are no titles to measure.
  book_.SetMenuTitleWidth(12);
  book_.PadMenuTitles();
  EXPECT_EQ(book_.MenuTitleWidth(), 0);
}

TEST_F(PadMenuTitlesTest, FullWidthTitlesStayWithinTheirRoom) {
  // The empty title grows to 40 blanks, which fills its room exactly.
  SetTitles({std::string(40, 'w'), ""});
  image_.SetByte(header::kMenuTitles, 200);  // a broken length reads as the capacity
  book_.PadMenuTitles();
  EXPECT_EQ(book_.MenuTitleWidth(), 40);
  EXPECT_EQ(image_.MenuTitle(1), std::string(40, 'w'));
  EXPECT_EQ(image_.MenuTitle(2), std::string(40, ' '));
}

// The reader's book is the executable's own data, viewed in place: padding must not write there.
TEST(PadMenuTitlesViewTest, PadsAViewWithoutWritingToIt) {
  BookImage built;
  built.SetByte(header::kMenuCount, 2);
  built.SetString(header::kMenuTitles, kMenuTitleCapacity, "First  ");
  built.SetString(header::kMenuTitles + 41, kMenuTitleCapacity, "Second one");
  // A separate vector gives the view bytes that do not belong to an owned image.
  std::vector<uint8_t> bytes(built.Bytes().begin(), built.Bytes().end());
  BookImage image = BookImage::View(std::span<const uint8_t, kImageSize>(bytes.data(), kImageSize));
  Book book(image);
  book.PadMenuTitles();
  // "First" is 5 characters after trimming and "Second one" is 10, so five blanks are added.
  EXPECT_EQ(image.MenuTitle(1), "First     ");
  EXPECT_EQ(image.MenuTitle(2), "Second one");
  // String reads the stored bytes, while MenuTitle gives the replacement that the padding set.
  EXPECT_EQ(image.String(header::kMenuTitles, kMenuTitleCapacity), "First  ") << "the stored title is as bound";
}

}  // namespace
}  // namespace quire
