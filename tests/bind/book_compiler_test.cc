/*
 * Feeds book sources as text through ParseBookSource and CompileBook, then checks the image, the
 * figures or the formatted error that comes back. Where text is packed, some tests read lines back
 * through Book and LineDecoder to compare them with the source. Most of the expected numbers
 * follow from a line's stored size, its characters plus one carriage return, and from the limits
 * of 4 chunks of 64512 bytes and 16800 lines. A change to either limit, to the packing or to the
 * message wording shows up here as changed literals.
 */
#include "bind/book_compiler.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "bind/source_parser.h"
#include "book/book.h"
#include "book/image_check.h"
#include "book/line_decoder.h"

namespace quire {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a parse error
// the test is marked failed, but compiling still goes on with whatever was parsed.
CompileResult Compile(const std::string& source) {
  const ParseResult parsed = ParseBookSource(source);
  EXPECT_TRUE(parsed.ok) << parsed.error.message;
  return CompileBook(parsed.book);
}

// A source that compiles yields "<no error>", which matches no expected message, so an unexpected
// success fails the comparison. The line number in the result counts every source line, directives
// included.
std::string ErrorOf(const std::string& source) {
  const CompileResult compiled = Compile(source);
  return compiled.ok ? "<no error>" : FormatDiagnostic("book.quire", compiled.error);
}

// `count` text lines of 20 characters each, 21 bytes stored with the carriage return.
std::string Lines(int count, const std::string& header) {
  std::string source = header;
  // The blank at the end counts: five times "the " makes the 20 characters. The sizes of 21, 7 and
  // 11 bytes a line expected further down all depend on this exact text.
  for (int i = 0; i < count; ++i) source += "the the the the the \n";
  return source;
}

TEST(BookCompilerTest, LaysOutTheHeaderAndTheSections) {
  const CompileResult compiled = Compile(
      "@title Small\n@heading Head\n@info Info\n@menu-style 2\n@scheme 7\n@margin 3\n@output file\n"
      "Before\n@section One\nfirst\n@section Two\nsecond\n");
  ASSERT_TRUE(compiled.ok) << compiled.error.message;
  const BookImage& image = compiled.image;
  EXPECT_EQ(CheckImage(image), "");
  EXPECT_EQ(image.BookTitle(), "Small");
  EXPECT_EQ(image.HeadingCount(), 1);
  EXPECT_EQ(image.HeadingLine(1), "Head");
  EXPECT_EQ(image.InfoLineCount(), 1);
  EXPECT_EQ(image.MenuStyle(), 2);
  EXPECT_EQ(image.SchemeNumber(), 7);
  EXPECT_EQ(image.MarginWidth(), 3);
  EXPECT_EQ(image.OutputOptions(), 2);
  EXPECT_EQ(image.PackedTextFlag(), 0);
  EXPECT_EQ(image.LineCount(), 3);
  // An assertion, so that a wrong count ends the test before the second menu entry is asked for.
  ASSERT_EQ(image.MenuCount(), 2);
  EXPECT_EQ(image.MenuTitle(2), "Two");
  EXPECT_EQ(image.SectionStart(1), 2);
  EXPECT_EQ(image.SectionStart(2), 3);
}

TEST(BookCompilerTest, PacksThePlainLinesOfAPackedBook) {
  const CompileResult compiled = Compile("@packed yes\nthe rest of the text\n");
  ASSERT_TRUE(compiled.ok);
  EXPECT_NE(compiled.image.PackedTextFlag(), 0);
  BookImage image = compiled.image;
  Book book(image);
  LineDecoder decoder(book);
  EXPECT_EQ(decoder.BuildPlainLine(1, true).text, "the rest of the text");
  // The first stored byte of chunk 1 is no longer the letter the line begins with, which shows
  // that the text was really encoded and not just flagged as packed.
  EXPECT_NE(image.ChunkByte(1, 0), 't');
}

// One source that cannot be bound, with the whole message expected. The name becomes part of the
// gtest test name, so it must be unique in the suite and hold no blanks or punctuation.
struct TooLarge {
  const char* name;
  std::string source;
  std::string error;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the struct.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const TooLarge& k, std::ostream* os) { *os << k.name; }

class TooLargeTest : public ::testing::TestWithParam<TooLarge> {};

// The fault names the first line that finds no room, and says by how many bytes the book is too
// large; for a book not packed, that packing would not make it fit either.
TEST_P(TooLargeTest, SaysByHowMuch) { EXPECT_EQ(ErrorOf(GetParam().source), GetParam().error); }

// Lines of 16 x's take 17 bytes however they are stored, 3794 to a chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, TooLargeTest,
    ::testing::Values(
        TooLarge{"PackedAlready",
                 [] {
                   std::string source = "@packed yes\n";
                   for (int i = 0; i < 16000; ++i) source += std::string(16, 'x') + "\n";
                   return source;
                 }(),
                 "book.quire:15178:1: the book's text does not fit into 4 chunks of 64512 bytes: from this "
                 "line on, 14008 bytes find no room"},
        TooLarge{"PackingCannotHelp",
                 [] {
                   std::string source;
                   for (int i = 0; i < 16000; ++i) source += std::string(16, 'x') + "\n";
                   return source;
                 }(),
                 "book.quire:15177:1: the book's text does not fit into 4 chunks of 64512 bytes: from this "
                 "line on, 14008 bytes find no room; packed, it would not fit either"},
        TooLarge{"ALongerLineThanAChunk", "first\n" + std::string(64512, 'x') + "\n",
                 "book.quire:2:1: line is too long: 64512 bytes stored, 1 more than a chunk holds (at most "
                 "64511); packed, it would not fit either"},
        TooLarge{"ALongLinePacked", "@packed yes\nfirst\n" + std::string(64512, 'x') + "\n",
                 "book.quire:3:1: line is too long: 64512 bytes stored, 1 more than a chunk holds (at most "
                 "64511)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A source that is too large unpacked, with the total its text takes once packed, carriage returns
// included.
struct FitsPacked {
  const char* name;
  std::string source;
  size_t packed_bytes;
};

void PrintTo(const FitsPacked& k, std::ostream* os) { *os << k.name; }

class FitsPackedTest : public ::testing::TestWithParam<FitsPacked> {};

// A book that does not ask to be packed and fits only packed is packed, and reads as it would
// unpacked.
TEST_P(FitsPackedTest, IsPackedToFit) {
  // Parsed here and not through Compile, because the parsed lines are needed again below to
  // compare with the decoded ones.
  const ParseResult parsed = ParseBookSource(GetParam().source);
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  const CompileResult compiled = CompileBook(parsed.book);
  ASSERT_TRUE(compiled.ok) << compiled.error.message;
  EXPECT_NE(compiled.image.PackedTextFlag(), 0);
  EXPECT_TRUE(compiled.figures.packed);
  // Tells packing chosen by the compiler from packing the source asked for. One of the cases says
  // "@packed no" and is still packed, so that directive does not rule it out.
  EXPECT_TRUE(compiled.figures.packed_to_fit);
  EXPECT_EQ(compiled.figures.packed_bytes, GetParam().packed_bytes);
  BookImage image = compiled.image;
  Book book(image);
  LineDecoder decoder(book);
  // The step samples a long book: of 12289 lines, 13 are decoded. The index counts from 0 while
  // the decoder numbers lines from 1.
  for (size_t i = 0; i < parsed.book.lines.size(); i += 997) {
    EXPECT_EQ(decoder.BuildPlainLine(static_cast<uint16_t>(i + 1), true).text, parsed.book.lines[i].bytes);
  }
}

// A chunk holds 64512 / 21 = 3072 lines of 21 bytes, so unpacked line 12289 is the first that
// finds no room; packed, each takes 7 bytes. A line of 13000 " the " is one code for each: 13001
// bytes with its carriage return, and the first line 5.
INSTANTIATE_TEST_SUITE_P(Cases, FitsPackedTest,
                         ::testing::Values(FitsPacked{"OneLineTooMany", Lines(12289, "@title Too much\n"),
                                                      12289 * 7},
                                           FitsPacked{"ManyLinesTooMany", Lines(13000, "@packed no\n"),
                                                      13000 * 7},
                                           FitsPacked{"ALongLineThatPacksIntoAChunk",
                                                      [] {
                                                        std::string line;
                                                        // 13000 times 5 characters is 65000, more than the
                                                        // 64511 a chunk can take beside the carriage return,
                                                        // so this line has no place in any chunk unless
                                                        // packed.
                                                        for (int i = 0; i < 13000; ++i) line += " the ";
                                                        return "first\n" + line + "\n";
                                                      }(),
                                                      13006}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BookCompilerTest, TheFiguresCountLinesSectionsAndBytes) {
  const CompileResult compiled = Compile(Lines(3073, "@packed yes\n@section One\n"));
  ASSERT_TRUE(compiled.ok);
  const BookFigures& f = compiled.figures;
  EXPECT_EQ(f.lines, 3073u);
  EXPECT_EQ(f.sections, 1u);
  EXPECT_TRUE(f.packed);
  EXPECT_EQ(f.unpacked_bytes, 3073u * 21);
  EXPECT_EQ(f.packed_bytes, 3073u * 7);
  // Always taking the longest match would cost 11 bytes a line, 4 more than the 7 the packer
  // reaches.
  EXPECT_EQ(f.greedy_bytes, 3073u * 11);
  EXPECT_EQ(f.chunk_bytes, (std::array<size_t, 4>{21511, 0, 0, 0}));
  EXPECT_EQ(
      FormatFigures(f),
      "3073 lines, 1 section; chunks of 21511, 0, 0 and 0 bytes; packed 21511 bytes against 64533 unpacked "
      "(33803 by the longest match)");
  // Unpacked, the lines fill one chunk and go on into the next.
  const CompileResult unpacked = Compile(Lines(3073, ""));
  ASSERT_TRUE(unpacked.ok);
  EXPECT_EQ(FormatFigures(unpacked.figures), "3073 lines, 0 sections; chunks of 64512, 21, 0 and 0 bytes; "
                                             "64533 bytes unpacked");
  // Packed to fit, the figures say so.
  const CompileResult to_fit = Compile(Lines(12289, ""));
  // At 7 bytes a line the first chunk takes 9216 lines, exactly 64512 bytes, and the other 3073
  // take 21511 in the second.
  ASSERT_TRUE(to_fit.ok);
  EXPECT_EQ(FormatFigures(to_fit.figures),
            "12289 lines, 0 sections; chunks of 64512, 21511, 0 and 0 bytes; packed to fit, 86023 bytes against "
            "258069 unpacked (135179 by the longest match)");
}

TEST(BookCompilerTest, TooManyLinesSaysByHowMany) {
  std::string source = "@title Long\n";
  // Two stored bytes a line make 33600 in all, well within the chunks, so it is the line limit
  // that is met here and not the room for text.
  for (int i = 0; i < 16800; ++i) source += "x\n";
  EXPECT_TRUE(Compile(source).ok);
  EXPECT_EQ(ErrorOf(source + "one too many\n"),
            "book.quire:16802:1: too many lines: 16801 (at most 16800): 1 line too many, from this line on");
  // The count goes on to the end of the book, while the position stays at the first line over the
  // limit. The "@#" line between them is left out: 16800 + 3 = 16803.
  EXPECT_EQ(ErrorOf(source + "a\n@# not counted\nb\nc\n"),
            "book.quire:16802:1: too many lines: 16803 (at most 16800): 3 lines too many, from this line on");
}

TEST(BookCompilerTest, PackingCanMakeALargeBookFit) {
  // Unpacked these lines would need 13000 * 21 = 273000 bytes, and the four chunks hold 258048. At
  // 7 bytes each they take 91000.
  EXPECT_TRUE(Compile(Lines(13000, "@packed yes\n")).ok);
}

TEST(BookCompilerTest, TheGuideBindsCleanly) {
  std::ifstream file(QUIRE_GUIDE_SOURCE, std::ios::binary);
  ASSERT_TRUE(file) << QUIRE_GUIDE_SOURCE;
  std::stringstream text;
  text << file.rdbuf();
  const ParseResult parsed = ParseBookSource(text.str());
  ASSERT_TRUE(parsed.ok) << FormatDiagnostic("guide.quire", parsed.error);
  // A warning counts as a failure too, but does not end the test, so one run lists them all.
  for (const Diagnostic& warning : parsed.warnings) ADD_FAILURE() << FormatDiagnostic("guide.quire", warning);
  const CompileResult compiled = CompileBook(parsed.book);
  ASSERT_TRUE(compiled.ok) << FormatDiagnostic("guide.quire", compiled.error);
  EXPECT_EQ(CheckImage(compiled.image), "");
  EXPECT_GE(compiled.image.MenuCount(), 2);  // so that the reader opens on its section menu
}

}  // namespace
}  // namespace quire
