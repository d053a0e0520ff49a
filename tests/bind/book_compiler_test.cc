#include "bind/book_compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bind/source_parser.h"
#include "book/book.h"
#include "book/image_check.h"
#include "book/line_decoder.h"

namespace quire {
namespace {

CompileResult Compile(const std::string& source) {
  const ParseResult parsed = ParseBookSource(source);
  EXPECT_TRUE(parsed.ok) << parsed.error.message;
  return CompileBook(parsed.book);
}

std::string ErrorOf(const std::string& source) {
  const CompileResult compiled = Compile(source);
  return compiled.ok ? "<no error>" : FormatDiagnostic("book.quire", compiled.error);
}

// `count` text lines of 20 characters each, 21 bytes stored with the carriage return.
std::string Lines(int count, const std::string& header) {
  std::string source = header;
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
  EXPECT_EQ(decoder.BuildPlainLine(1, true), "the rest of the text");
  EXPECT_NE(image.ChunkByte(1, 0), 't');
}

TEST(BookCompilerTest, TextBeyondTheFourChunksNamesTheFirstLineThatDoesNotFit) {
  // A chunk holds 64512 / 21 = 3072 such lines; line 12289 is the first that finds no room.
  EXPECT_EQ(Compile(Lines(12288, "@title Fits\n")).ok, true);
  EXPECT_EQ(ErrorOf(Lines(12289, "@title Too much\n")),
            "book.quire:12290:1: the book's text is too large: it does not fit into 4 chunks of 64512 bytes "
            "from this line on");
}

TEST(BookCompilerTest, TooManyLinesSaysByHowMany) {
  std::string source = "@title Long\n";
  for (int i = 0; i < 16800; ++i) source += "x\n";
  EXPECT_TRUE(Compile(source).ok);
  EXPECT_EQ(ErrorOf(source + "one too many\n"),
            "book.quire:16802:1: too many lines: 16801 (at most 16800): 1 line too many, from this line on");
  EXPECT_EQ(ErrorOf(source + "a\n@# not counted\nb\nc\n"),
            "book.quire:16802:1: too many lines: 16803 (at most 16800): 3 lines too many, from this line on");
}

TEST(BookCompilerTest, PackingCanMakeALargeBookFit) {
  EXPECT_TRUE(Compile(Lines(13000, "@packed yes\n")).ok);
}

TEST(BookCompilerTest, ALineLongerThanAChunkIsRefused) {
  EXPECT_EQ(ErrorOf("first\n" + std::string(64512, 'x') + "\n"),
            "book.quire:2:1: line is too long: 64512 bytes stored (at most 64511)");
}

TEST(BookCompilerTest, TheGuideBindsCleanly) {
  std::ifstream file(QUIRE_GUIDE_SOURCE, std::ios::binary);
  ASSERT_TRUE(file) << QUIRE_GUIDE_SOURCE;
  std::stringstream text;
  text << file.rdbuf();
  const ParseResult parsed = ParseBookSource(text.str());
  ASSERT_TRUE(parsed.ok) << FormatDiagnostic("guide.quire", parsed.error);
  for (const Diagnostic& warning : parsed.warnings) ADD_FAILURE() << FormatDiagnostic("guide.quire", warning);
  const CompileResult compiled = CompileBook(parsed.book);
  ASSERT_TRUE(compiled.ok) << FormatDiagnostic("guide.quire", compiled.error);
  EXPECT_EQ(CheckImage(compiled.image), "");
  EXPECT_GE(compiled.image.MenuCount(), 2);  // so that the reader opens on its section menu
}

}  // namespace
}  // namespace quire
