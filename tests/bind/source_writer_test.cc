/*
 * Checks that a book image can be written back as source text without loss. ExpectRoundTrip writes
 * an image as source, parses and compiles that text, and compares the new image with the first;
 * the guide, a Markdown book and random books all go through it. The remaining tests alter an
 * image or build one directly with ImageBuilder, then look at what WriteSource reports. Its ok and
 * difference are separate answers: ok with an empty difference means the same bytes, ok with a
 * difference means the same book in other bytes, and not ok means that difference holds the reason
 * for the refusal.
 */
#include "bind/source_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bind/book_compiler.h"
#include "bind/line_packer.h"
#include "bind/markdown_reader.h"
#include "bind/source_parser.h"
#include "book/image_builder.h"

namespace quire {
namespace {

// EXPECT is used because ASSERT needs a function that returns void. A failed compile is thus
// reported, but the caller still goes on with the image in the result.
BookImage Compiled(const BookSource& book) {
  const CompileResult compiled = CompileBook(book);
  EXPECT_TRUE(compiled.ok) << compiled.error.message;
  return compiled.image;
}

// Binding the written source gives the image back, byte for byte.
void ExpectRoundTrip(const BookImage& image) {
  const WrittenSource written = WriteSource(image, "test");
  ASSERT_TRUE(written.ok) << written.difference;
  // A true ok does not settle this, since it also stands for a source that makes the same book in
  // other bytes.
  EXPECT_EQ(written.difference, "");
  const ParseResult parsed = ParseBookSource(written.text);
  ASSERT_TRUE(parsed.ok) << FormatDiagnostic("written", parsed.error) << "\n" << written.text;
  const CompileResult again = CompileBook(parsed.book);
  ASSERT_TRUE(again.ok) << again.error.message;
  const auto a = image.Bytes();
  const auto b = again.image.Bytes();
  ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << written.text;
}

TEST(SourceWriterTest, TheGuideComesBackByteForByte) {
  // Binary mode keeps the file's own line ends, which text mode would change on some platforms.
  std::ifstream file(QUIRE_GUIDE_SOURCE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const ParseResult parsed = ParseBookSource(text.str());
  ASSERT_TRUE(parsed.ok);
  ExpectRoundTrip(Compiled(parsed.book));
}

TEST(SourceWriterTest, AMarkdownBookComesBackByteForByte) {
  const ParseResult read = ReadMarkdown(
      "---\ntitle: Notes\npacked: yes\n---\n# T\n\n## A\n\n*x* `{y}` ~\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
      "> q\n\n- l\n\n```\n\tc\n```\n",
      {});
  ASSERT_TRUE(read.ok) << read.error.message;
  ExpectRoundTrip(Compiled(read.book));
}

// Characters that a directive's value may hold: anything but 00h, and no blank at either end.
std::string RandomValue(std::mt19937& random, size_t most) {
  // Trimming follows the draw, so a value can be shorter than the length drawn, or empty: three
  // blanks drawn give "".
  std::uniform_int_distribution<size_t> length(0, most);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string value;
  for (size_t n = length(random); n > 0; --n) value += static_cast<char>(byte(random));
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// A line of any bytes but the carriage return, often starting with what gives a line its kind
// or a prefix, and often of the letters and blanks that packing takes.
std::string RandomLine(std::mt19937& random) {
  // The empty start is listed three times among fifteen, so about one line in five gets no special
  // start. The 00h entry needs the count constructor, because a plain "\0" literal would become an
  // empty string.
  static const std::vector<std::string> kStarts = {
      "", "", "", "\x1B", std::string(1, '\0'), "\x01", "-C-", "[X", "@", "@@", "{", "}", "\t", "~", " "};
  std::uniform_int_distribution<size_t> start(0, kStarts.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::bernoulli_distribution prose(0.5);
  const std::string letters = " theinagorsdl,.";
  std::uniform_int_distribution<size_t> letter(0, letters.size() - 1);
  std::string line = kStarts[start(random)];
  // Drawn once for the whole line, so what follows the start is either all letters and blanks or
  // all arbitrary bytes, never a mixture of the two.
  const bool plain_prose = prose(random);
  for (int n = length(random); n > 0; --n) {
    char c = plain_prose ? letters[letter(random)] : static_cast<char>(any_byte(random));
    if (c == '\r') c = 'r';
    line += c;
  }
  return line;
}

BookSource RandomBook(std::mt19937& random) {
  BookSource book;
  BookSettings& s = book.settings;
  std::uniform_int_distribution<int> count(0, 3);
  s.title = RandomValue(random, 30);
  for (int i = count(random); i > 0; --i) s.headings.push_back(RandomValue(random, 40));
  // The count is drawn once, in the loop's initialiser, so a book gets 0, 3, 6 or 9 of these
  // lines.
  for (int i = count(random) * 3; i > 0; --i) s.info_lines.push_back(RandomValue(random, 58));
  s.scheme = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 18)(random));
  s.margin = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 80)(random));
  s.menu_style = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 3)(random));
  s.output_options = static_cast<uint8_t>(count(random));
  s.packed = std::bernoulli_distribution(0.5)(random);
  const int lines = std::uniform_int_distribution<int>(1, 60)(random);
  std::bernoulli_distribution starts_section(0.15);
  for (int i = 0; i < lines; ++i) {
    // A section is added just before its first line, so lines.size() is the index of the line
    // pushed below. This also gives each section at least one line and keeps two sections from
    // starting at the same place.
    if (book.sections.size() < kMaxMenuTitles && starts_section(random)) {
      std::string title = RandomValue(random, 40);
      if (title.empty()) title = "S";
      book.sections.push_back({title, book.lines.size(), 0});
    }
    book.lines.push_back({RandomLine(random), i + 1});
  }
  return book;
}

TEST(SourceWriterTest, RandomBooksComeBackByteForByte) {
  // The fixed seed gives the same books on each run with the same library, so the round named in a
  // failure's trace can be repeated.
  std::mt19937 random(1222);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectRoundTrip(Compiled(RandomBook(random)));
    // A failed ASSERT inside ExpectRoundTrip leaves only that function; without this check the
    // loop would run on through the remaining rounds.
    if (HasFatalFailure()) return;
  }
}

// The reader's own built-in book is laid out by hand: its header's unused room holds zeros where
// quire-bind writes 'I'. The book the source makes reads the same.
TEST(SourceWriterTest, AnImageLaidOutOtherwiseGivesTheSameBookWithAWarning) {
  BookImage image = Compiled(ParseBookSource("@title Small\nline\n").book);
  image.SetByte(0, 0);
  const WrittenSource written = WriteSource(image, "reader");
  EXPECT_TRUE(written.ok);
  EXPECT_EQ(written.difference,
            "the source makes the same book, but not the same bytes: quire-bind lays the image out otherwise "
            "from byte 0 of the header, in the header's first, unused byte on");
}

TEST(SourceWriterTest, LinesPackedByTheLongestMatchReadTheSame) {
  const std::string line = "the rest of it";
  ImageBuilder builder;
  builder.SetPackedTextFlag(1);
  // The greedy packing stores other bytes than quire-bind chooses for this line, yet they unpack
  // to the same text. That is why ok holds and the plain line is found in the source, while
  // difference names the first place where the bytes part.
  builder.AddLine(LinePacker().PackGreedily(line));
  ImageBuilder::Result built = builder.Build();
  ASSERT_TRUE(built.ok);
  const WrittenSource written = WriteSource(built.image, "old");
  EXPECT_TRUE(written.ok);
  EXPECT_NE(written.text.find("\nthe rest of it\n"), std::string::npos) << written.text;
  EXPECT_EQ(written.difference,
            "the source makes the same book, but not the same bytes: quire-bind lays the image out otherwise "
            "from offset 4 of text chunk 1 on");
}

TEST(SourceWriterTest, ABookNoSourceCanWriteIsRefused) {
  ImageBuilder builder;
  // The leading blank is what makes the book impossible to write: a directive's value cannot have
  // a blank at either end.
  builder.SetTitle(" Padded");
  builder.AddLine("text");
  ImageBuilder::Result built = builder.Build();
  ASSERT_TRUE(built.ok);
  const WrittenSource written = WriteSource(built.image, "odd");
  EXPECT_FALSE(written.ok);
  EXPECT_EQ(
      written.difference,
      "no source makes the same book: the title cannot be written in a source (it has a blank at an end "
      "or a byte 00h)");
}

TEST(SourceWriterTest, WritesBytesAsTheirMarkupAndGlyphs) {
  ImageBuilder builder;
  builder.AddLine("");
  // The literal is split after \x06 because a hex escape takes in all hex digits that follow, and
  // the letter b is one. The bytes 06h and 05h come out as {b} and {/b}, 10h and 11h as {i} and
  // {/i}, 03h and 04h as {u} and {/u}, while 01h has no such markup and is written {x01}.
  builder.AddLine("@ {b} \x06" "b\x05 \x10i\x11 \x03u\x04 \t \x01 \x82 \xFF \x7F");
  // Here the same tab and 06h that the line above writes as a tab and {b} are expected as {x09}
  // and {x06}: in this line, which starts with 1Bh, every byte is written by its number.
  builder.AddLine("\x1B\x1E\t\x06");
  ImageBuilder::Result built = builder.Build();
  ASSERT_TRUE(built.ok);
  const WrittenSource written = WriteSource(built.image, "x");
  ASSERT_TRUE(written.ok) << written.difference;
  EXPECT_NE(written.text.find("\n{}\n@@ {{b}} {b}b{/b} {i}i{/i} {u}u{/u} \t {x01} \u00e9 \u00a0 \u2302\n"
                              "{x1B}{x1E}{x09}{x06}\n"),
            std::string::npos)
      << written.text;
}

}  // namespace
}  // namespace quire
