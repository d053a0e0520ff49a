#include "bind/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bind/readable_book.h"

namespace quire {
namespace {

using Lines = std::vector<std::string>;

ParseResult Read(const std::string& text) {
  return ReadPlainText(text, {.section_level = 0, .fallback_title = "GPL-3"});
}

std::string ErrorOf(const std::string& text) {
  const ParseResult read = Read(text);
  return read.ok ? "<no error>" : FormatDiagnostic("a.txt", read.error);
}

TEST(TextReaderTest, EveryLineIsALineAsItStands) {
  const ParseResult read = Read("\xEF\xBB\xBF\nfirst\r\n\tindented {x} @home\n\f\nPage 2 caf\u00e9\n\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  EXPECT_EQ(Readable(read.book), (Lines{"", "first", "\\tindented {x} @home", "\\f", "Page 2 café", ""}));
  EXPECT_EQ(read.book.lines[0].bytes, "");
  EXPECT_EQ(read.book.lines[3].bytes, "\f");
  EXPECT_TRUE(read.book.sections.empty());
  EXPECT_EQ(read.book.settings.title, "GPL-3");
  EXPECT_EQ(read.book.lines[4].source_line, 5);
}

TEST(TextReaderTest, WarnsOfWhatTheReaderTakesOtherwise) {
  const ParseResult read = Read("-C- a line\n[X11] forwarding\nhome is ~/\n");
  ASSERT_TRUE(read.ok);
  std::vector<std::string> warnings;
  for (const Diagnostic& w : read.warnings) warnings.push_back(FormatDiagnostic("a.txt", w));
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "a.txt:1:1: the line starts with -C-, so the reader shows it without those three characters, "
                "on the "
                "screen only",
                "a.txt:2:1: the line starts with [X, so the reader takes it as a program marker and hides it "
                "up to the "
                "first ]",
                "a.txt:2:1: program marker has no ':' before the program name: the reader cannot run it",
                "a.txt:3:9: the reader never shows '~' (and on paper it starts a new page): it is stored as "
                "'\u2248'"}));
  EXPECT_EQ(Readable(read.book.lines[2].bytes), "home is ≈/");
}

struct Bad {
  const char* name;
  std::string text;
  std::string error;
};

void PrintTo(const Bad& k, std::ostream* os) { *os << k.name; }

class BadTextTest : public ::testing::TestWithParam<Bad> {};

TEST_P(BadTextTest, NamesLineAndColumn) { EXPECT_EQ(ErrorOf(GetParam().text), GetParam().error); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTextTest,
    ::testing::Values(Bad{"NotCodePage437", "ok\nab\u0109\n",
                          "a.txt:2:3: character '\u0109' (U+0109) has no code page 437 form"},
                      Bad{"InvalidUtf8", "ok\n\xFFx\n", "a.txt:2:1: invalid UTF-8"},
                      Bad{"NulByte", std::string("ok\nx\0\n", 6), "a.txt:2:2: NUL byte"},
                      Bad{"ByteOrderMarkInside", "ok\n\uFEFF\n",
                          "a.txt:2:1: byte order mark (U+FEFF) inside the text"},
                      Bad{"CarriageReturnInside", "a\rb\n", "a.txt:1:2: a carriage return inside a line"},
                      Bad{"EscapeByte", "a\x1B[1mb\n", "a.txt:1:2: control character U+001B"},
                      Bad{"ArrowThatStartsALine", "\u2190 back\n",
                          "a.txt:1: '\u2190' (U+2190) starts a line: the reader takes its byte 1Bh there as "
                          "the start of a stored "
                          "screen image"},
                      Bad{"Empty", "", "a.txt: the book has no text lines"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextReaderTest, LinesPastTheLimitAreCounted) {
  std::string text;
  for (int i = 0; i < 16805; ++i) text += "line\n";
  const ParseResult read = Read(text);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.book.lines.size(), 16800u);
  EXPECT_EQ(read.book.lines_past_limit, 5u);
  EXPECT_EQ(read.book.first_source_line_past_limit, 16801);
}

}  // namespace
}  // namespace quire
