/*
 * Checks how plain text becomes a book: one book line for each line of text, with the content kept
 * and no sections made. Read supplies the usual options, and Readable turns the stored lines into
 * text that can be compared. The tests then cover lines that would be taken for marks, bytes that
 * are not UTF-8, NUL bytes and texts over the line limit.
 */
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

// The placeholder makes a text that reads without error show up as a plain mismatch with the
// expected message.
std::string ErrorOf(const std::string& text) {
  const ParseResult read = Read(text);
  return read.ok ? "<no error>" : FormatDiagnostic("a.txt", read.error);
}

TEST(TextReaderTest, EveryLineIsALineAsItStands) {
  // The byte order mark is dropped, leaving an empty first line, and CR LF counts as one line end.
  // The last line feed closes a line and opens no new one, so the two at the end give a single
  // empty line, six lines in all.
  const ParseResult read = Read("\xEF\xBB\xBF\nfirst\r\n\tindented {x} @home\n\f\nPage 2 caf\u00e9\n\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  EXPECT_EQ(Readable(read.book), (Lines{"", "first", "\\tindented {x} @home", "\\f", "Page 2 café", ""}));
  EXPECT_EQ(read.book.lines[0].bytes, "");
  EXPECT_EQ(read.book.lines[3].bytes, "\f");
  EXPECT_TRUE(read.book.sections.empty());
  EXPECT_EQ(read.book.settings.title, "GPL-3");
  EXPECT_EQ(read.book.lines[4].source_line, 5);
}

// A text's lines are the writer's, never the reader's marks: a start the screen would hide and a
// "~" it would not show make the line one that is shown as written.
TEST(TextReaderTest, LinesTheReaderWouldTakeOtherwiseAreShownAsWritten) {
  const ParseResult read = Read("-C- a line\n[X11] forwarding\nhome is ~/\n\u2190 back\nplain\n");
  ASSERT_TRUE(read.ok);
  EXPECT_TRUE(read.warnings.empty());
  EXPECT_EQ(Readable(read.book),
            (Lines{"-C- a line", "[X11] forwarding", "home is ~/", "\u2190 back", "plain"}));
  // The readable text is the same whichever form a line has, so the forms are compared separately;
  // only "plain" needs no special one.
  std::vector<LineForm> forms;
  for (const SourceLine& line : read.book.lines) forms.push_back(line.form);
  EXPECT_EQ(forms, (std::vector<LineForm>{LineForm::kShownAsWritten, LineForm::kShownAsWritten,
                                          LineForm::kShownAsWritten, LineForm::kShownAsWritten,
                                          LineForm::kAsStored}));
}

TEST(TextReaderTest, AnEmptyTextIsAnEmptyPage) {
  const ParseResult read = Read("");
  ASSERT_TRUE(read.ok);
  // One empty line, not a book without lines.
  EXPECT_EQ(Readable(read.book), Lines{""});
}

struct Bad {
  const char* name;
  std::string text;
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// contents of the struct.
void PrintTo(const Bad& k, std::ostream* os) { *os << k.name; }

class BadTextTest : public ::testing::TestWithParam<Bad> {};

TEST_P(BadTextTest, NamesLineAndColumn) { EXPECT_EQ(ErrorOf(GetParam().text), GetParam().error); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTextTest,
    ::testing::Values(Bad{"NulByte", std::string("ok\nx\0\n", 6), "a.txt:2:2: NUL byte"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text from before UTF-8: its bytes read as Windows-1252, its places kept, and one warning.
TEST(TextReaderTest, ATextThatIsNotUtf8IsReadAsWindows1252) {
  const ParseResult read = Read("caf\xC3\xA9\nJos\xE9 \x93quoted\x94 \x80 \xBD\nand \xA0\x81\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  EXPECT_EQ(Readable(read.book), (Lines{"cafA(C)", "Jos\u00e9 \"quoted\" EUR \u00bd", "and  ?"}));
  ASSERT_FALSE(read.warnings.empty());
  EXPECT_EQ(FormatDiagnostic("a.txt", read.warnings[0]),
            "a.txt:2:4: not UTF-8 from here on: the text is read as Windows-1252 (Latin-1)");
}

TEST(TextReaderTest, StrictRefusesATextThatIsNotUtf8) {
  // With strict set, the bad byte that would bring a warning and the Windows-1252 reading is an
  // error at its own place.
  const ParseResult read = ReadPlainText("ok\n\xFFx\n", {.section_level = 0, .fallback_title = "", .strict = true});
  ASSERT_FALSE(read.ok);
  EXPECT_EQ(FormatDiagnostic("a.txt", read.error), "a.txt:2:1: invalid UTF-8");
}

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
