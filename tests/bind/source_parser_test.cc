/*
 * Runs small book sources through ParseBookSource and checks what comes back: stored bytes,
 * settings, sections and warnings when the source parses, or one formatted error when it does not.
 * Tables of good lines and bad sources go through two helpers, StoredLine and ErrorOf, while the
 * tests that need several parts of a result read the ParseResult themselves. Each case parses its
 * own source and shares nothing with the others, so their order does not matter. Lines and columns
 * in the messages count from 1, and columns count characters rather than bytes.
 */
#include "bind/source_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace quire {
namespace {

// The stored bytes of a book whose only text line is `line`.
std::string StoredLine(const std::string& line) {
  // The line end is added here, so the table's sources leave it out.
  const ParseResult parsed = ParseBookSource(line + "\n");
  EXPECT_TRUE(parsed.ok) << FormatDiagnostic("book.quire", parsed.error);
  // Keeps lines[0] from being read when there is none. EXPECT_TRUE above does not return from the
  // function, and the ASSERT macros cannot be used in one that returns a string.
  if (!parsed.ok || parsed.book.lines.empty()) return "<no line>";
  return parsed.book.lines[0].bytes;
}

// The error as a user would see it. A source that parses gives "<no error>", which matches no
// expected message, so a missing error fails the test; warnings are not looked at.
std::string ErrorOf(const std::string& source) {
  const ParseResult parsed = ParseBookSource(source);
  if (parsed.ok) return "<no error>";
  return FormatDiagnostic("book.quire", parsed.error);
}

// `stored` is a std::string because it may hold a NUL byte, as in the case HexNul; the source
// spells that byte {x00} and can stay a C string.
struct GoodLine {
  const char* name;
  const char* source;
  std::string stored;
};

void PrintTo(const GoodLine& k, std::ostream* os) { *os << k.name; }

class TextLineTest : public ::testing::TestWithParam<GoodLine> {};

TEST_P(TextLineTest, StoresTheBytes) { EXPECT_EQ(StoredLine(GetParam().source), GetParam().stored); }

// Some literals are split, such as "\x06" "bold", because a hex escape takes in every hex digit
// after it and 'b' is one. Doubled braces are read before markup, so {{b}} gives the text {b} and
// not the bold code. A code left open is stored as it is, without an error. The hex digits may be
// of either case.
INSTANTIATE_TEST_SUITE_P(
    Lines, TextLineTest,
    ::testing::Values(
        GoodLine{"PlainText", "plain text", "plain text"},
        GoodLine{"Tab", "a\tb", "a\tb"},
        GoodLine{"Underline", "{u}under{/u}", "\x03under\x04"},
        GoodLine{"Bold", "{b}bold{/b}", "\x06" "bold\x05"},
        GoodLine{"Italic", "{i}italic{/i}", "\x10italic\x11"},
        GoodLine{"BoldLeftOpen", "{b}left open", "\x06left open"},
        GoodLine{"HexBytes", "{x1B}{x4f}A", "\x1B\x4F" "A"},
        GoodLine{"HexNul", "{x00}", std::string(1, '\0')},
        GoodLine{"HexHighBytes", "{xFF}{x7E}", "\xFF~"},
        GoodLine{"DoubledBraces", "{{braces}}", "{braces}"},
        GoodLine{"DoubledBracesAroundMarkup", "{{b}}", "{b}"},
        GoodLine{"DoubledAtSign", "@@home", "@home"},
        GoodLine{"AtSignsInsideTheLine", "mail@home @", "mail@home @"},
        GoodLine{"ProgramMarker", "[X:PROG param]rest", "[X:PROG param]rest"},
        GoodLine{"ScreenOnlyMark", "-C-screen only", "-C-screen only"},
        GoodLine{"CodePage437Letters", "caf\u00e9 \u00bd", "caf\x82 \xAB"},
        GoodLine{"BoxDrawing", "\u2554\u2550\u2557", "\xC9\xCD\xBB"},
        GoodLine{"SmileIsByte01", "\u263a smile", "\x01 smile"},
        GoodLine{"TrailingCarriageReturn", "ends in CR\r", "ends in CR"},
        GoodLine{"LeftArrowIsByte1B", "a\u2190b", "a\x1B" "b"}),
    [](const auto& info) { return std::string(info.param.name); });

// `error` is the whole formatted message with its place, so a wrong column fails a case as surely
// as wrong wording.
struct BadSource {
  const char* name;
  const char* source;
  const char* error;
};

void PrintTo(const BadSource& k, std::ostream* os) { *os << k.name; }

class BadSourceTest : public ::testing::TestWithParam<BadSource> {};

TEST_P(BadSourceTest, NamesLineAndColumn) { EXPECT_EQ(ErrorOf(GetParam().source), GetParam().error); }

// The column is that of the character at fault, or of the opening brace for markup: in `ab{q}cd`
// it is 3. An accented letter is two bytes but one column, so the third character of the code page
// case is at column 3. Characters whose byte the reader would take as a command are refused, with
// the {xNN} form offered instead. Byte 0Dh has no such way out, as {x0D} is refused too.
INSTANTIATE_TEST_SUITE_P(
    TextLines, BadSourceTest,
    ::testing::Values(
        BadSource{"UnknownMarkup", "ok\nab{q}cd\n", "book.quire:2:3: unknown markup {q}"},
        BadSource{"HexWithOneDigit", "{x1}\n", "book.quire:1:1: unknown markup {x1}"},
        BadSource{"CapitalMarkup", "{B}\n", "book.quire:1:1: unknown markup {B}"},
        BadSource{"HexCarriageReturn", "ab{x0D}\n",
                  "book.quire:1:3: {x0D} cannot be stored: a carriage return ends a line"},
        BadSource{"UnclosedBrace", "ab{b\n", "book.quire:1:3: unclosed { (write {{ for a literal brace)"},
        BadSource{"LoneClosingBrace", "a}b\n", "book.quire:1:2: lone } (write }} for a literal brace)"},
        BadSource{"ControlCharacter", "a\x07" "b\n",
                  "book.quire:1:2: control character U+0007 (write {x07} for that byte)"},
        BadSource{"CarriageReturnInsideALine", "a\rb\n",
                  "book.quire:1:2: a carriage return cannot be inside a line"},
        BadSource{"CharacterWithoutCodePage437Form", "\u00e9a\u0109\n",
                  "book.quire:1:3: character '\u0109' (U+0109) has no code page 437 form"},
        BadSource{"InvalidUtf8Byte", "a\xFF" "b\n", "book.quire:1:2: invalid UTF-8"},
        BadSource{"Utf8CutShort", "\u00e9\xC3\n", "book.quire:1:2: invalid UTF-8"},
        BadSource{"HeartIsUnderlineOn", "a\u2665\n",
                  "book.quire:1:2: '\u2665' (U+2665) is byte 03h, which the reader takes as underline on; "
                  "write {x03} if you mean it"},
        BadSource{"LeftArrowStartsAScreenImage", "\u2190x\n",
                  "book.quire:1:1: '\u2190' (U+2190) is byte 1Bh, which the reader takes as the start of a "
                  "stored screen image; write {x1B} if you mean it"},
        BadSource{"EighthNoteEndsALine", "a\u266a\n",
                  "book.quire:1:2: '\u266a' (U+266A) is byte 0Dh, which ends a line: it cannot be stored"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad value is reported where it starts: after `@scheme ` that is column 9, and with no value it
// is column 8, just past the name. A text that is too long is reported at the first character over
// the limit: a title starts at column 8, its 30 characters reach column 37, and the error is at
// 38. @section ends the header even before its text line, so a @scheme after it comes too late.
// Errors about the whole book carry no line or column.
INSTANTIATE_TEST_SUITE_P(
    Directives, BadSourceTest,
    ::testing::Values(
        BadSource{"UnknownDirective", "@bogus\n",
                  "book.quire:1:1: unknown directive @bogus (start a text line with @@ for a literal @)"},
        BadSource{"AtSignAlone", "@\n",
                  "book.quire:1:1: unknown directive @ (start a text line with @@ for a literal @)"},
        BadSource{"DirectiveMisspelt", "@titled X\n",
                  "book.quire:1:1: unknown directive @titled (start a text line with @@ for a literal @)"},
        BadSource{"SchemeTooHigh", "@scheme 19\n",
                  "book.quire:1:9: @scheme must be a number from 0 to 18, not '19'"},
        BadSource{"SchemeWithoutValue", "@scheme\n",
                  "book.quire:1:8: @scheme must be a number from 0 to 18, not ''"},
        BadSource{"MarginTooWide", "@margin 81\n",
                  "book.quire:1:9: @margin must be a number from 0 to 80, not '81'"},
        BadSource{"MarginNegative", "@margin -1\n",
                  "book.quire:1:9: @margin must be a number from 0 to 80, not '-1'"},
        BadSource{"MenuStyleZero", "@menu-style 0\n",
                  "book.quire:1:13: @menu-style must be a number from 1 to 3, not '0'"},
        BadSource{"OutputUnknown", "@output some\n",
                  "book.quire:1:9: @output must be none, print, file or both, not 'some'"},
        BadSource{"PackedNeitherYesNorNo", "@packed maybe\n",
                  "book.quire:1:9: @packed must be yes or no, not 'maybe'"},
        BadSource{"TitleTooLong", "@title 1234567890123456789012345678901\n",
                  "book.quire:1:38: title is too long: 31 characters (at most 30)"},
        BadSource{"HeadingTooLong", "@heading 12345678901234567890123456789012345678901\n",
                  "book.quire:1:50: heading is too long: 41 characters (at most 40)"},
        BadSource{"InfoLineTooLong", "@info 12345678901234567890123456789012345678901234567890123456789\n",
                  "book.quire:1:65: info line is too long: 59 characters (at most 58)"},
        BadSource{"MenuTitleTooLong", "@section 12345678901234567890123456789012345678901\ntext\n",
                  "book.quire:1:50: menu title is too long: 41 characters (at most 40)"},
        BadSource{"TitleTwice", "@title A\n@title B\n",
                  "book.quire:2:1: @title given twice (first on line 1)"},
        BadSource{"FourHeadings", "@heading 1\n@heading 2\n@heading 3\n@heading 4\n",
                  "book.quire:4:1: too many headings: 4 (at most 3)"},
        BadSource{"ControlCharacterInADirective", "@title a\u0007b\n",
                  "book.quire:1:9: control character U+0007 in a directive"},
        BadSource{"DirectiveWithoutCodePage437Form", "@title \u0109\n",
                  "book.quire:1:8: character '\u0109' (U+0109) has no code page 437 form"},
        BadSource{"TitleAfterTheFirstTextLine", "text\n@title Late\n",
                  "book.quire:2:1: @title belongs in the header, before the first text line (line 1)"},
        BadSource{"SchemeInsideASection", "@section One\n@scheme 2\ntext\n",
                  "book.quire:2:1: @scheme belongs in the header, before the first text line (line 1)"},
        BadSource{"SectionWithoutTitle", "@section\ntext\n", "book.quire:1:1: @section needs a menu title"},
        BadSource{"SectionWithoutText", "@section One\n@section Two\ntext\n",
                  "book.quire:1:1: section has no text lines"},
        BadSource{"LastSectionWithoutText", "text\n@section Last\n@# nothing after it\n",
                  "book.quire:2:1: section has no text lines"},
        BadSource{"EmptySource", "", "book.quire: the book has no text lines"},
        BadSource{"OnlyAHeader", "@title Only a header\n\n@# and a comment\n",
                  "book.quire: the book has no text lines"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourceParserTest, ElevenInfoLinesAreTooMany) {
  std::string source;
  // There is no text line either, but the limit is what gets reported, at the eleventh line.
  for (int i = 0; i < 11; ++i) source += "@info line\n";
  EXPECT_EQ(ErrorOf(source), "book.quire:11:1: too many info lines: 11 (at most 10)");
}

TEST(SourceParserTest, FiftySevenSectionsAreTooMany) {
  std::string source;
  for (int i = 1; i <= 57; ++i) source += "@section Part " + std::to_string(i) + "\ntext\n";
  EXPECT_EQ(ErrorOf(source), "book.quire:113:1: too many sections: 57 (at most 56)");
}

// The lines past the limit are counted, not kept; the compiler says how many there are.
TEST(SourceParserTest, LinesPastTheLimitAreCountedFromTheFirstOfThem) {
  std::string source = "@title Long\n";
  for (int i = 0; i < 16800; ++i) source += "x\n";
  // Three of these five lines count as text; the section and the comment do not. The unknown
  // markup {q} would be an error in a kept line, but here the parse still succeeds.
  source += "one too many\n@section Late\n@# a comment\n{b}bad markup {q}\n@@last\n";
  const ParseResult parsed = ParseBookSource(source);
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  EXPECT_EQ(parsed.book.lines.size(), 16800u);
  EXPECT_EQ(parsed.book.lines_past_limit, 3u);
  EXPECT_EQ(parsed.book.first_source_line_past_limit, 16802);
}

TEST(SourceParserTest, EmptyMarkupIsAnEmptyLineWhereABlankLineWouldBeSkipped) {
  // The blank second line is skipped, as no text has come yet, while {} on the third makes a real
  // empty line. Inside a line {} simply vanishes, so a{}b is stored as ab.
  const ParseResult parsed = ParseBookSource("@title T\n\n{}\nsecond\na{}b\n");
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  ASSERT_EQ(parsed.book.lines.size(), 3u);
  EXPECT_EQ(parsed.book.lines[0].bytes, "");
  EXPECT_EQ(parsed.book.lines[2].bytes, "ab");
}

// The source starts with a byte order mark, which must not hide the directive behind it. Values
// are trimmed, and @heading or @info without text gives an empty line that keeps its place in the
// list. The style, scheme and margin are the highest values allowed.
TEST(SourceParserTest, HeaderDirectivesSetTheSettings) {
  const ParseResult parsed = ParseBookSource(
      "\xEF\xBB\xBF@# a comment\n"
      "@title  The Book  \n"
      "\n"
      "@heading First\n"
      "@heading\n"
      "@menu-style 3\n"
      "@info Quire\n"
      "@info\n"
      "@info Press any key\n"
      "@scheme 18\n"
      "@margin 80\n"
      "@output both\n"
      "@packed yes\n"
      "\n"
      "First line\n");
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  const BookSettings& s = parsed.book.settings;
  EXPECT_EQ(s.title, "The Book");
  EXPECT_EQ(s.headings, (std::vector<std::string>{"First", ""}));
  EXPECT_EQ(s.menu_style, 3);
  EXPECT_EQ(s.info_lines, (std::vector<std::string>{"Quire", "", "Press any key"}));
  EXPECT_EQ(s.scheme, 18);
  EXPECT_EQ(s.margin, 80);
  EXPECT_EQ(s.output_options, 3);
  EXPECT_TRUE(s.packed);
  // Blank lines among the header directives are not part of the book.
  ASSERT_EQ(parsed.book.lines.size(), 1u);
  EXPECT_EQ(parsed.book.lines[0].bytes, "First line");
  // source_line counts every line of the file, with the comments, directives and blanks that are
  // not stored, so that messages can point into the source.
  EXPECT_EQ(parsed.book.lines[0].source_line, 15);
}

TEST(SourceParserTest, OutputOptionsByName) {
  // The values combine as bits: print is 1, file is 2, and both is 3.
  const std::pair<const char*, int> cases[] = {{"none", 0}, {"print", 1}, {"file", 2}, {"both", 3}};
  for (const auto& [name, value] : cases) {
    const ParseResult parsed = ParseBookSource(std::string("@output ") + name + "\ntext\n");
    ASSERT_TRUE(parsed.ok) << name;
    EXPECT_EQ(parsed.book.settings.output_options, value) << name;
  }
}

TEST(SourceParserTest, DirectiveTextIsPlainCharacters) {
  // Directives have no markup, so the braces stay in the title as they are. The text is still
  // turned into code page 437, where é is byte 82h.
  const ParseResult parsed = ParseBookSource("@title {b}Caf\u00e9{/b}\ntext\n");
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  EXPECT_EQ(parsed.book.settings.title, "{b}Caf\x82{/b}");
}

TEST(SourceParserTest, SectionsStartAtTheNextTextLine) {
  const ParseResult parsed = ParseBookSource(
      "@title T\n"
      "Before any section\n"
      "@section One\n"
      "@# a comment between\n"
      "\n"
      "after the empty line\n"
      "@section Two\n"
      "second\n");
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  const BookSource& book = parsed.book;
  ASSERT_EQ(book.lines.size(), 4u);
  EXPECT_EQ(book.lines[1].bytes, "");  // after a section has begun, an empty line is a book line
  ASSERT_EQ(book.sections.size(), 2u);
  EXPECT_EQ(book.sections[0].title, "One");
  // first_line is an index into book.lines, counted from 0, and not a line number of the source.
  // The comment after @section One stores nothing, so the section starts at index 1, the empty
  // line; the text line after it is 2, and section Two starts at 3.
  EXPECT_EQ(book.sections[0].first_line, 1u);
  EXPECT_EQ(book.sections[1].title, "Two");
  EXPECT_EQ(book.sections[1].first_line, 3u);
}

TEST(SourceParserTest, SourceWithoutFinalLineEnd) {
  // Mixes a CR LF ending with a last line that has no ending. The carriage return is dropped as
  // part of the line end, and the last line is kept without an extra empty one after it.
  const ParseResult parsed = ParseBookSource("one\r\ntwo");
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.book.lines.size(), 2u);
  EXPECT_EQ(parsed.book.lines[1].bytes, "two");
}

TEST(SourceParserTest, WarnsOfMarkersTheReaderCannotRun) {
  const ParseResult parsed = ParseBookSource(
      "[X:PROG]fine\n"
      "[X PROG]no colon\n"
      "[X:PROG no close\n"
      "[x:prog]lower case is plain text\n"
      "[X no colon and no close\n");
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.warnings.size(), 3u);
  EXPECT_EQ(FormatDiagnostic("b", parsed.warnings[0]),
            "b:2:1: program marker has no ':' before the program name: the reader cannot run it");
  EXPECT_EQ(FormatDiagnostic("b", parsed.warnings[1]),
            "b:3:1: program marker has no ']' after the program name: the reader cannot run it");
  EXPECT_EQ(FormatDiagnostic("b", parsed.warnings[2]),
            "b:5:1: program marker has no ':' and no ']': the reader hides the whole line and cannot run it");
}

TEST(SourceParserTest, WarnsOfLinesLongerThanThePlainTextLimit) {
  const std::string fits(255, 'x');
  const std::string tabs(32, '\t');  // 32 tabs are 256 blanks
  // Four lines around the limit of 255. The first fits exactly. The second has the same text and a
  // bold code, which counts as a character and makes 256. The third is 32 bytes, but its tabs
  // spread to 256. The fourth is 256 bytes long too, yet it begins with 1Bh, the start of a stored
  // screen image, and brings no warning.
  const ParseResult parsed = ParseBookSource(fits + "\n" + fits + "{b}\n" + tabs + "\n{x1B}" + fits + "\n");
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.warnings.size(), 2u);
  EXPECT_EQ(FormatDiagnostic("b", parsed.warnings[0]),
            "b:2:1: line is 256 characters long: the find, the printer and files see only its first 255");
  EXPECT_EQ(parsed.warnings[1].line, 3);
}

}  // namespace
}  // namespace quire
