/*
 * Feeds short Markdown documents to ReadMarkdown and compares the book, error, warnings, settings
 * and source line numbers that come back with exact expected values. Parameterized suites cover
 * documents that are accepted, documents that are refused and documents with more headings than
 * the section menu holds; single tests cover titles, front blocks, footnotes, wide tables and
 * stored code lines. Small helpers sit between the two: they turn a result into readable lines or
 * "notes.md:line:column" diagnostics, so that a failure prints as text. The last test carries one
 * document on through CompileBook and CheckImage, so the output is also tried against the next
 * stages.
 */
#include "bind/markdown_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bind/book_assembler.h"
#include "bind/book_compiler.h"
#include "book/image_check.h"
#include "tests/bind/readable_book.h"

namespace quire {
namespace {

using Lines = std::vector<std::string>;

// Reads with default options, so the title and the section level come from the document itself.
// Tests that need a fallback title or a fixed level call ReadMarkdown directly.
ParseResult Read(const std::string& markdown) { return ReadMarkdown(markdown, {}); }

Lines BookOf(const std::string& markdown) {
  const ParseResult read = Read(markdown);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one. When the reader refuses a document the diagnostic is printed here,
  // and the caller's comparison still runs on whatever book there is.
  EXPECT_TRUE(read.ok) << FormatDiagnostic("notes.md", read.error);
  return Readable(read.book);
}

// A document that is accepted gives the marker "<no error>", which matches no expected error. A
// case that wrongly succeeds then fails with a message that says so.
std::string ErrorOf(const std::string& markdown, const ReadingOptions& options = {}) {
  const ParseResult read = ReadMarkdown(markdown, options);
  return read.ok ? "<no error>" : FormatDiagnostic("notes.md", read.error);
}

// The character is chosen by comparing a char32_t, but the rule is built from string literals,
// since one of these characters takes several bytes in UTF-8. So n counts characters, not bytes:
// Rule(U'═', 3) is three columns wide and nine bytes long. A character other than ═ gives the thin
// rule.
std::string Rule(char32_t c, size_t n) {
  std::string rule;
  for (size_t i = 0; i < n; ++i) rule += c == U'═' ? "═" : "─";
  return rule;
}

// One accepted document and the whole book expected of it.
struct Document {
  // Also becomes the test's name, so it must be unique in its suite and made of letters, digits
  // and underscores, as GoogleTest demands.
  const char* name;
  std::string markdown;
  // In the notation of Readable: "@section" lines mark where sections start and {b}, {i} and {u}
  // mark highlighting. The comparison is exact, so blank lines, indentation and the padding of
  // table cells all count.
  Lines book;
};

// GoogleTest finds this overload through the argument's namespace and prints the name where it
// would otherwise dump the object's bytes.
void PrintTo(const Document& k, std::ostream* os) { *os << k.name; }

class MarkdownTest : public ::testing::TestWithParam<Document> {};

TEST_P(MarkdownTest, MakesTheseLines) { EXPECT_EQ(BookOf(GetParam().markdown), GetParam().book); }

// Widths in these cases follow from 80 columns less the margin. Sixteen four-letter words with
// their spaces take 79 columns, so a seventeenth goes to the next line. "@margin 60" leaves 20:
// four words take 19 and a fifth would make 24. Beside a "- " bullet fifteen words take 76 and the
// next would make 81. The code span `p q r` needs 7 columns after 74 and a space, 82 in all, so it
// moves down whole. The double rule under a section title is as long as the title: 9 for "The
// Title".
INSTANTIATE_TEST_SUITE_P(
    Documents, MarkdownTest,
    ::testing::Values(
        Document{"LevelOneHeadingsStartSections",
                 "# One\n\nfirst\n\n# Two\nsecond\n",
                 {"@section One", "{b}One{/b}", Rule(U'═', 3), "", "first", "", "@section Two", "{b}Two{/b}",
                  Rule(U'═', 3), "", "second"}},
        Document{"OneTitleAndSectionsOfLevelTwo",
                 "# The Title\n\nIntro.\n\n## Part\n\ntext\n\n### Lesser\n\nmore\n",
                 {"@section The Title", "{b}The Title{/b}", Rule(U'═', 9), "", "Intro.", "", "@section Part",
                  "{b}Part{/b}", Rule(U'═', 4), "", "text", "", "{u}Lesser{/u}", "", "more"}},
        // Only the text before the first section heading makes a section of its own.
        Document{"NoOpeningWhereASectionHeadingComesFirst",
                 "# A\n\nx\n\n# B\n\ny\n",
                 {"@section A", "{b}A{/b}", Rule(U'═', 1), "", "x", "", "@section B", "{b}B{/b}",
                  Rule(U'═', 1), "", "y"}},
        Document{"ABlankLineBeforeEveryHeading",
                 "# T\n\ntext\n## A\n- item\n### Lesser\n> quoted\n\n## B\n",
                 {"@section T", "{b}T{/b}", Rule(U'═', 1), "", "text", "", "@section A", "{b}A{/b}",
                  Rule(U'═', 1), "", "- item", "", "{u}Lesser{/u}", "", "    quoted", "", "@section B",
                  "{b}B{/b}", Rule(U'═', 1)}},
        Document{"Emphasis", "a *b* **c** _e_ __f__\n", {"a {i}b{/i} {b}c{/b} {i}e{/i} {b}f{/b}"}},
        Document{"StrongEmphasis", "***d***\n", {"{b}{i}d{/b}{/i}"}},
        // On the screen every "off" code ends the highlight, so the bold is switched on again.
        Document{
            "EmphasisInsideEmphasisStaysOn", "**bold *both* bold**\n", {"{b}bold {i}both{/i}{b} bold{/b}"}},
        // Between backticks, so that code stands apart from the prose; never broken at a wrap.
        Document{"CodeSpansAsTheyStand", "a `x  *y*` b\n", {"a `x  *y*` b"}},
        Document{"ACodeSpanIsNeverBroken",
                 "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo `p q r`\n",
                 {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo", "`p q r`"}},
        Document{"TaskLists",
                 "- [x] done\n- [ ] to do, and so much of it that the item takes more than one line of the "
                 "screen\n"
                 "- plain\n",
                 {"- \u221a done",
                  "- \u00b7 to do, and so much of it that the item takes more than one line of the",
                  "    screen", "- plain"}},
        Document{"NumberedTasks", "1. [X] first\n2. [ ] second\n", {"1. \u221a first", "2. \u00b7 second"}},
        Document{"StrikethroughShowsItsMarks", "a ~~b *c*~~ d\n", {"a ~~b {i}c{/i}~~ d"}},
        Document{
            "TightList", "- one\n- two\n  - nested\n- three\n", {"- one", "- two", "  - nested", "- three"}},
        Document{"LooseList", "- one\n\n- two\n", {"- one", "", "- two"}},
        Document{"NumberedList", "3. c\n4. d\n\n1) x\n", {"3. c", "4. d", "", "1) x"}},
        Document{"BlockQuote", "> quoted\n> > deeper\n", {"    quoted", "", "        deeper"}},
        Document{"CodeBlockKeepsTabs",
                 "text\n\n```\na\tb\n  c\n\nd\n```\n",
                 {"text", "", "    a\\tb", "      c", "", "    d"}},
        Document{"IndentedCodeInAList", "- item\n\n      code\n", {"- item", "", "      code"}},
        Document{"CodeInAQuote", "> ```\n> x\n> ```\n", {"        x"}},
        Document{"ThematicBreak", "a\n\n***\n\nb\n", {"a", "", Rule(U'─', 80), "", "b"}},
        Document{
            "Table",
            "| Name | Age | City |\n|------|----:|:----:|\n| Bob | 42 | Paris |\n| Alice Long | 7 | X |\n",
            {"┌────────────┬─────┬───────┐", "│ {b}Name{/b}       │ {b}Age{/b} │ {b}City{/b}  │",
             "├────────────┼─────┼───────┤", "│ Bob        │  42 │ Paris │", "│ Alice Long │   7 │   X   │",
             "└────────────┴─────┴───────┘"}},
        Document{"TableWithEmphasisAndAShortRow",
                 "| a | b |\n|---|---|\n| **x** |\n",
                 {"┌───┬───┐", "│ {b}a{/b} │ {b}b{/b} │", "├───┼───┤", "│ {b}x{/b} │   │", "└───┴───┘"}},
        Document{"Links",
                 "[the text](http://x.y/z), <http://a.b/>, [http://c.d/](http://c.d/) and <me@e.f>\n",
                 {"the text (http://x.y/z), http://a.b/, http://c.d/ and me@e.f"}},
        Document{"ReferenceLink", "see [it][1]\n\n[1]: http://r.s/ \"Title\"\n", {"see it (http://r.s/)"}},
        Document{"Entities", "&amp; &lt;&gt; &#65;&#x42; &nbsp;\n", {"& <> AB  "}},
        Document{"HardBreak", "one  \ntwo\\\nthree\n", {"one", "two", "three"}},
        Document{"SoftBreaksJoinTheParagraph", "one\ntwo\nthree\n", {"one two three"}},
        Document{
            "WrapsAtTheScreenWidth",
            "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr\n",
            {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp", "qqqq rrrr"}},
        Document{"WrapsAtTheWidthLessTheMargin",
                 "@margin 60\n\naaaa bbbb cccc dddd eeee ffff\n",
                 {"aaaa bbbb cccc dddd", "eeee ffff"}},
        Document{
            "WrapsListItemsBesideTheirBullets",
            "- aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq\n",
            {"- aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo", "  pppp qqqq"}},
        Document{"EmphasisAcrossTheWrapIsOnOnBothLines",
                 "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo *pppp qqqq*\n",
                 {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo {i}pppp{/i}",
                  "{i}qqqq{/i}"}},
        // The wrap would start a line with "[X11]", which the reader would hide as a program marker.
        Document{
            "NoWrappedLineStartsWithAMarker",
            "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp [X11] q\n",
            {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo", "pppp [X11] q"}},
        Document{"AParagraphMayStartWithAMarker", "[X -P:date]Show the date\n", {"[X -P:date]Show the date"}},
        Document{"ImagesAndHtmlAsTheirText",
                 "an ![image](i.png) and <b>html</b>\n\n<div>\nblock\n</div>\n",
                 {"an image and <b>html</b>", "", "<div>", "block", "</div>"}},
        // One level-1 heading is the document's title, whatever the front block calls the book.
        Document{"DirectivesInTheFrontBlock",
                 "@title Notes\n@margin 4\n\n# Heading\n\ntext\n",
                 {"{b}Heading{/b}", Rule(U'═', 7), "", "text"}},
        // Neither is refused: a byte order mark inside takes no room, a control character is "?".
        Document{"AByteOrderMarkInside", "ok\nab\uFEFFc\n", {"ok ab" "c"}},
        Document{"AControlCharacter", "a\x07" "b\n", {"a?b"}},
        Document{"TildesStayTildes", "~/notes and `~`\n", {"~/notes and `~`"}},
        // Notes numbered as they are first referred to, gathered at the end of that section.
        Document{
            "Footnotes",
            "# A\n\nx[^b] and y[^a].\n\n# B\n\nz[^A]\n\n[^a]: Note *a*.\n[^b]: Note b.\n",
            {"@section A", "{b}A{/b}", Rule(U'═', 1), "", "x[1] and y[2].", "", Rule(U'─', 10), "[1] Note b.",
             "[2] Note {i}a{/i}.", "", "@section B", "{b}B{/b}", Rule(U'═', 1), "", "z[2]"}},
        Document{"ANoteOfSeveralLinesAndParagraphs",
                 "x[^n]\n\n[^n]: aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo\n"
                 "  pppp\n\n    More.\n\nAfter.\n",
                 {"x[1]", "", "After.", "", Rule(U'─', 10),
                  "[1] aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo",
                  "    pppp", "", "    More."}},
        Document{"ANoteReferringToANote",
                 "x[^1]\n\n[^1]: see[^2]\n[^2]: two\n",
                 {"x[1]", "", Rule(U'─', 10), "[1] see[2]", "[2] two"}},
        Document{"NoFootnotesInCode",
                 "`[^1]` x[^1]\n\n```\n[^1]: code\n```\n\n[^1]: note\n",
                 {"`[^1]` x[1]", "", "    [^1]: code", "", Rule(U'─', 10), "[1] note"}},
        Document{"WithoutDefinitionsNothingIsANote", "[^a-z] and [^1]\n", {"[^a-z] and [^1]"}},
        // The cells wrap where the columns' longest words leave room, the room shared out in
        // proportion to the text; a rule between rows that take more than one line.
        Document{"ATableWiderThanTheScreenWrapsItsCells",
                 "| Key | Description | Note |\n|---|---|--:|\n| `one` | The first of the keys, and one that "
                 "needs a long description to say what it does. | short |\n| `two` | Second. | x |\n",
                 {"┌───────┬──────────────────────────────────────────────────────────────┬───────┐",
                  "│ {b}Key{/b}   │ {b}Description{/b}                                                  │  "
                  "{b}Note{/b} │",
                  "├───────┼──────────────────────────────────────────────────────────────┼───────┤",
                  "│ `one` │ The first of the keys, and one that needs a long description │ short │",
                  "│       │ to say what it does.                                         │       │",
                  "├───────┼──────────────────────────────────────────────────────────────┼───────┤",
                  "│ `two` │ Second.                                                      │     x │",
                  "└───────┴──────────────────────────────────────────────────────────────┴───────┘"}},
        Document{"CodePage437Letters",
                 "caf\u00e9 \u00bd \u2554\u2550\u2557\n",
                 {"caf\u00e9 \u00bd \u2554\u2550\u2557"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownReaderTest, TheLevelOneTitleBecomesTheBooksTitle) {
  // A single level-1 heading above level-2 sections is taken as the title of the whole book.
  EXPECT_EQ(Read("# My Notes\n\n## A\n\nx\n").book.settings.title, "My Notes");
  // An explicit @title wins over the heading, which still stands in the text.
  EXPECT_EQ(Read("@title Given\n\n# My Notes\n\n## A\n\nx\n").book.settings.title, "Given");
  // Two level-1 headings: each starts a section and neither is the title.
  EXPECT_EQ(Read("# A\n\nx\n\n# B\n\ny\n").book.settings.title, "");
  // The fallback is used when neither a front block nor a heading gives a title. A section_level
  // of 0 leaves the level for the reader to choose.
  EXPECT_EQ(ReadMarkdown("just text\n", {.section_level = 0, .fallback_title = "notes"}).book.settings.title,
            "notes");
}

TEST(MarkdownReaderTest, TheSectionLevelCanBeChosen) {
  const std::string markdown = "# A\n\n## B\n\nx\n\n## C\n\ny\n";
  // At level 1 the only section is A; B and C stay inside it as lesser headings.
  const ParseResult level_one = ReadMarkdown(markdown, {.section_level = 1, .fallback_title = ""});
  ASSERT_TRUE(level_one.ok);
  EXPECT_EQ(level_one.book.sections.size(), 1u);
  // The front block can set the level too. No heading here is of level 3, so the book has no
  // sections at all, although it has three headings.
  const ParseResult from_front_block = Read("@section-level 3\n\n" + markdown);
  ASSERT_TRUE(from_front_block.ok);
  EXPECT_EQ(from_front_block.book.sections.size(), 0u);
  // Left to itself the reader picks level 2 under a lone level-1 title, and the title's own
  // section is counted as well: A, B and C.
  EXPECT_EQ(Read(markdown).book.sections.size(), 3u) << "the title's and the two of level 2";
}

// The YAML names fill the same settings as the @ directives. A repeated "heading" adds an entry
// instead of replacing the first, and "yes" counts as true.
TEST(MarkdownReaderTest, AYamlFrontBlockSetsTheHeader) {
  const ParseResult read = Read(
      "---\ntitle: \"Field Notes\"\nheading: one\nheading: two\npacked: yes\nauthor: Me\n# a "
      "comment\n---\n\ntext\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  EXPECT_EQ(read.book.settings.title, "Field Notes");
  EXPECT_EQ(read.book.settings.headings, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(read.book.settings.packed);
  // Exactly one warning also proves that the "#" comment line is skipped in silence. The assertion
  // must stop the test here, because the next check indexes the first warning.
  ASSERT_EQ(read.warnings.size(), 1u);
  EXPECT_EQ(FormatDiagnostic("notes.md", read.warnings[0]),
            "notes.md:6:1: 'author' means nothing to a book: left out");
  EXPECT_EQ(Readable(read.book), Lines{"text"});
  EXPECT_EQ(read.book.lines[0].source_line, 10);
}

TEST(MarkdownReaderTest, WarnsOfWhatABookCannotShowAtItsPlace) {
  const ParseResult read = Read("text\n\nan ![pic](p.png) and\n<i>raw</i> &copy; ~ ~\n");
  ASSERT_TRUE(read.ok);
  std::vector<std::string> warnings;
  for (const Diagnostic& w : read.warnings) warnings.push_back(FormatDiagnostic("notes.md", w));
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "notes.md:3:6: an image cannot be shown in a book: its text is shown instead",
                "notes.md:4:1: raw HTML cannot be shown in a book: it is shown as it is written",
                "notes.md:4:12: unknown entity &copy;: it is shown as it is written"}));
}

// A book line keeps the number of the Markdown line it came from, and lines that the reader adds
// borrow one.
TEST(MarkdownReaderTest, LinesRememberTheirSourceLines) {
  const ParseResult read = Read("# A\n\none\ntwo\n\n```\nx\n  y\n```\n");
  ASSERT_TRUE(read.ok);
  std::vector<int> places;
  for (const SourceLine& line : read.book.lines) places.push_back(line.source_line);
  EXPECT_EQ(places, (std::vector<int>{1, 1, 3, 3, 7, 7, 8}));
}

TEST(MarkdownReaderTest, NestingDeeperThanTheIndentationShowsStopsGrowing) {
  // A quote level indents by four columns, so 200 levels would need 800. The indentation stops at
  // 40, that is after ten levels, and the text remains whole.
  const ParseResult read = Read(std::string(200, '>') + " deep\n");
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(Readable(read.book).back(), std::string(40, ' ') + "deep");
}

// One document that must be refused, with the full diagnostic expected for it.
struct Bad {
  const char* name;
  std::string markdown;
  // Compared as a whole, so the line, the column and the wording are all pinned; rewording a
  // message in the reader means changing it here.
  std::string error;
};

void PrintTo(const Bad& k, std::ostream* os) { *os << k.name; }

class BadMarkdownTest : public ::testing::TestWithParam<Bad> {};

TEST_P(BadMarkdownTest, NamesLineAndColumn) { EXPECT_EQ(ErrorOf(GetParam().markdown), GetParam().error); }

// Makes count headings titled "Part 1" onwards, with marks as their run of "#" characters.
// Numbering restarts at 1 on a new call, so joining two results repeats titles. The text "Part "
// must stay out of the bodies, because the menu test counts headings by searching for it.
std::string Headings(int count, const std::string& marks) {
  std::string markdown;
  for (int i = 1; i <= count; ++i) markdown += marks + " Part " + std::to_string(i) + "\n\ntext\n\n";
  return markdown;
}

std::string WideTable(int columns) {
  std::string head = "|";
  std::string rule = "|";
  // The comma makes both appends the body of the loop, so the head and the delimiter row get the
  // same number of cells; without that the lines would not be a table.
  for (int i = 0; i < columns; ++i) head += " c |", rule += "---|";
  return "Before.\n\n" + head + "\n" + rule + "\n";
}

// Columns point at the fault itself: "@margin " is eight characters, so the value 99 is at column
// 9, and the quoted 'twenty' is reported at column 10, just inside its quote. An unclosed front
// block is reported where it opens. The NUL case passes its length, 8, because a string made from
// the bare literal would end at the NUL and lose the fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMarkdownTest,
    ::testing::Values(Bad{"InvalidUtf8", "ok\nab\xC3(\n", "notes.md:2:3: invalid UTF-8"},
                      Bad{"NulByte", std::string("ok\nab\0c\n", 8), "notes.md:2:3: NUL byte"},
                      Bad{"ASectionHeadingWithoutText", "# A\n\nx\n\n#\n\ny\n",
                          "notes.md:5:1: a heading that starts a section needs a title"},
                      Bad{"ASectionHeadingWithoutTextFirst", "#\n\ny\n\n# B\n\nz\n",
                          "notes.md:1:1: a heading that starts a section needs a title"},
                      Bad{"UnknownDirective", "@mention someone\n",
                          "notes.md:1:1: unknown directive @mention (a line of Markdown "
                          "that starts with @ is written \\@)"},
                      Bad{"SectionDirective", "@section One\n",
                          "notes.md:1:1: @section has no place in Markdown: headings start "
                          "the sections"},
                      Bad{"BadDirectiveValue", "@margin 99\n\ntext\n",
                          "notes.md:1:9: @margin must be a number from 0 to 80, not '99'"},
                      Bad{"BadYamlValue", "---\nscheme: 'twenty'\n---\ntext\n",
                          "notes.md:2:10: @scheme must be a number from 0 to 18, not 'twenty'"},
                      Bad{"UnclosedYaml", "---\ntitle: x\n\ntext\n",
                          "notes.md:1:1: the front block that starts here has no closing --- line"},
                      Bad{"YamlLineWithoutColon", "---\ntitle x\n---\n",
                          "notes.md:2:1: a line of the front block is 'name: value'"}),
    [](const auto& info) { return std::string(info.param.name); });

// A table fits when it can be panned into view whole: the margin and the frame count.
TEST(MarkdownReaderTest, ATableAsWideAsTheReaderShowsIsDrawn) {
  const ParseResult read = Read(WideTable(68));
  ASSERT_TRUE(read.ok) << read.error.message;
  // A one-character column takes four places, namely its border, two spaces and the character, and
  // the last border takes one more: 68 * 4 + 1 = 273. The last line is the bottom border, which
  // has no highlighting, and a box character is stored as a single byte, so bytes equal columns
  // here.
  EXPECT_EQ(read.book.lines.back().bytes.size(), 273u);
}

// Formats the warnings in the order they were reported, so a comparison with a list pins that
// order as well as the wording.
std::vector<std::string> WarningsOf(const ParseResult& read) {
  std::vector<std::string> warnings;
  for (const Diagnostic& w : read.warnings) warnings.push_back(FormatDiagnostic("notes.md", w));
  return warnings;
}

// Columns whose longest words do not fit the screen, but whose cells fit what the reader pans
// across, are as wide as their cells; wider than that, they are wrapped to fit it.
TEST(MarkdownReaderTest, ATableTooWideForTheScreenIsPannedOrWrappedToWhatThePanShows) {
  // Two columns of 60 cannot fit on the 80-column screen however they are wrapped, because a word
  // is not broken, but they do fit in the 273 columns that can be panned.
  const std::string word(60, 'w');
  const std::string pans = "| " + word + " | " + word + " |\n|---|---|\n| a | b |\n";
  const ParseResult panned = Read(pans);
  ASSERT_TRUE(panned.ok) << panned.error.message;
  // Top border, head, rule, one row and bottom border: five lines mean that no cell was wrapped.
  EXPECT_EQ(Readable(panned.book).size(), 5u);
  // Two columns of 60 + 3 and a last border: 2 * 63 + 1 = 127.
  EXPECT_EQ(panned.book.lines.front().bytes.size(), 127u);
  // A cell is 30 + 40 * 5 = 230 columns wide, so three of them unwrapped need 3 * 233 + 1 = 700,
  // more than the pan shows. The longest words alone need 3 * 33 + 1 = 100, more than the screen,
  // so the table must be wrapped to the pan instead.
  std::string words(30, 'l');
  for (int i = 0; i < 40; ++i) words += " word";
  const std::string wraps =
      "| a | b | c |\n  |---|---|---|\n  | " + words + " | " + words + " | " + words + " |\n";
  // The table is put inside a list item and under a margin, so that both have to be taken off the
  // width. The rows in the text above are indented by two to belong to the item.
  const ParseResult wrapped = Read("@margin 3\n\n- " + wraps);
  ASSERT_TRUE(wrapped.ok) << wrapped.error.message;
  // Counts the bytes that take a column. The size of the string will not do, because head cells
  // are bold and their highlight codes take bytes but no room.
  const auto shown_columns = [](const std::string& bytes) {
    const auto shown = [](char b) {
      return std::string_view("\3\4\5\6\20\21").find(b) == std::string_view::npos;
    };
    return std::count_if(bytes.begin(), bytes.end(), shown);
  };
  // The margin leaves 270 columns, the bullet takes 2 and the borders and padding 10, so 258 are
  // shared as 86 for a cell. A cell of 230 then needs three lines: 85 columns, 84 and the rest.
  // With two borders, the head and the rule that makes seven.
  ASSERT_EQ(wrapped.book.lines.size(), 7u)
      << "the head row, and the cells of the other wrapped onto three lines";
  EXPECT_EQ(shown_columns(wrapped.book.lines.front().bytes), 273 - 3) << "all the margin leaves";
  for (const SourceLine& line : wrapped.book.lines) EXPECT_LE(shown_columns(line.bytes), 273 - 3);
}

TEST(MarkdownReaderTest, ATableOfMoreColumnsThanTheReaderCanShowIsDrawnWithAWarning) {
  const ParseResult read = Read(WideTable(69));
  ASSERT_TRUE(read.ok) << read.error.message;
  // One column more than the widest table that fits: 69 * 4 + 1 = 277. Columns cannot be narrower
  // than one character, so the table is drawn at this width instead of being refused.
  EXPECT_EQ(read.book.lines.back().bytes.size(), 277u);
  EXPECT_EQ(WarningsOf(read).front(),
            "notes.md:3:1: the table is 277 columns wide even with its columns one character wide: the "
            "reader shows 273 columns of a line, the margin included");
}

// One document with too many headings for the menu, and the sections that must be left.
struct TooManySections {
  const char* name;
  std::string markdown;
  // The number of sections after thinning, the title's own section included.
  size_t sections;
  std::string first_section, last_section;
  // Has no line or column, since it concerns the headings of the whole document and not one place.
  std::string warning;
};

void PrintTo(const TooManySections& k, std::ostream* os) { *os << k.name; }

class TooManySectionsTest : public ::testing::TestWithParam<TooManySections> {};

// Every heading stays in the book, whichever start sections.
TEST_P(TooManySectionsTest, MakeAMenuThatFits) {
  const TooManySections& k = GetParam();
  // Level 0 leaves the choice to the reader. A case that wants another level sets it in its own
  // front block.
  const ParseResult read = ReadMarkdown(k.markdown, {.section_level = 0, .fallback_title = "notes"});
  ASSERT_TRUE(read.ok) << read.error.message;
  // Stops the test on a wrong count, because front() and back() below need a section to exist.
  ASSERT_EQ(read.book.sections.size(), k.sections);
  EXPECT_EQ(read.book.sections.front().title, k.first_section);
  EXPECT_EQ(read.book.sections.back().title, k.last_section);
  ASSERT_FALSE(read.warnings.empty());
  EXPECT_EQ(FormatDiagnostic("notes.md", read.warnings[0]), k.warning);
  const Lines book = Readable(read.book);
  size_t headings = 0;
  // Counts the headings in the source. The search resumes one past the last match, so it moves on
  // and ends when find returns npos.
  for (size_t at = k.markdown.find("Part "); at != std::string::npos; at = k.markdown.find("Part ", at + 1))
    ++headings;
  // A heading starts with a highlight code in the readable form, whether or not it starts a
  // section. The "@section" lines repeat the titles but start with "@", so a heading is not
  // counted twice.
  EXPECT_EQ(static_cast<size_t>(std::count_if(
                book.begin(), book.end(),
                [](const std::string& l) { return l.starts_with("{") && l.find("Part ") != l.npos; })),
            headings);
}

// When 57 headings compete for 56 places, the first and the last both keep theirs and one in
// between is demoted. Under a title 55 places remain, and 1 + 55 = 56. In the third case the 60
// headings of level 3 give way to the two of level 2; both are called "Part 1" because Headings
// was called afresh for each.
INSTANTIATE_TEST_SUITE_P(
    Cases, TooManySectionsTest,
    ::testing::Values(
        TooManySections{"HeadingsSpreadOverTheMenu", Headings(57, "#"), 56, "Part 1", "Part 57",
                        "notes.md: 57 headings of level 1, and the section menu holds 56: 56 of them, spread "
                        "evenly, start sections, and the others are headings within those"},
        // The title's section, with the text before the first section heading, takes one place.
        TooManySections{"UnderATitle", "# Title\n\n" + Headings(60, "##"), 56, "Title", "Part 60",
                        "notes.md: 60 headings of level 2, and the section menu holds 56: 55 of them, spread "
                        "evenly, start sections, and the others are headings within those"},
        TooManySections{"TheLevelAboveTakesOver",
                        "@section-level 3\n\n" + Headings(1, "##") + Headings(30, "###") + Headings(1, "##") +
                            Headings(30, "###"),
                        2, "Part 1", "Part 1",
                        "notes.md: 60 headings of level 3, and the section menu holds 56: those of level 2 "
                        "start the sections"}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest document that needs no thinning: 55 headings and the title make exactly 56, and no
// warning may appear. The introduction belongs to the title's section and takes no place of its
// own.
TEST(MarkdownReaderTest, TheMenuHoldsTheTitlesSectionAndFiftyFiveMore) {
  const ParseResult read = Read("# Title\n\nIntro.\n\n" + Headings(55, "##"));
  ASSERT_TRUE(read.ok) << read.error.message;
  EXPECT_EQ(read.book.sections.size(), 56u);
  EXPECT_TRUE(read.warnings.empty());
}

// The opening is named after the level-1 title, else the book's title, else the file's name.
TEST(MarkdownReaderTest, TheTextBeforeTheFirstSectionHeadingIsTheOpening) {
  // Writes a section as "title@line", where the line is an index into the book's lines from 0, not
  // a line of the Markdown.
  const auto sections = [](const std::string& markdown, std::string fallback) {
    const ParseResult read =
        ReadMarkdown(markdown, {.section_level = 0, .fallback_title = std::move(fallback)});
    EXPECT_TRUE(read.ok) << read.error.message;
    std::vector<std::string> titles;
    for (const SourceSection& s : read.book.sections)
      titles.push_back(s.title + "@" + std::to_string(s.first_line));
    return titles;
  };
  using Titles = std::vector<std::string>;
  // The book's lines are Intro., a blank, A, its rule, a blank, x, a blank and B, so A starts at
  // index 2 and B at 7. The opening starts at 0 under the fallback name.
  EXPECT_EQ(sections("Intro.\n\n# A\n\nx\n\n# B\n", "notes"), (Titles{"notes@0", "A@2", "B@7"}));
  // The title from the front block is preferred to the fallback. There is no text under A here, so
  // B comes two lines earlier, at 5.
  EXPECT_EQ(sections("---\ntitle: Given\n---\nIntro.\n\n# A\n\n# B\n", "notes"),
            (Titles{"Given@0", "A@2", "B@5"}));
  // The name is the heading's plain text, without backticks or emphasis. Title, rule and blank put
  // A at 3.
  EXPECT_EQ(sections("# `Title` *here*\n\n## A\n", "notes"), (Titles{"Title here@0", "A@3"}));
  // Without a name the introduction gets no section, yet it stays in the book: A is still at index
  // 2.
  EXPECT_EQ(sections("Intro.\n\n# A\n\nx\n\n# B\n", ""), (Titles{"A@2", "B@7"})) << "no name for it";
  // A fallback name alone makes no section; some heading must start one first.
  EXPECT_EQ(sections("Intro.\n\nno headings\n", "notes"), Titles{});
}

TEST(MarkdownReaderTest, ALongTitleIsCutWithAWarning) {
  // The three ways of giving a title must be cut alike: a YAML value, a directive and a level-1
  // heading.
  for (const std::string front : {"---\ntitle: 'Porting systemd To New Distributions'\n---\n",
                                  "@title Porting systemd To New Distributions\n",
                                  "# Porting systemd To New Distributions\n\n## A\n"}) {
    const ParseResult read = Read(front + "\ntext\n");
    ASSERT_TRUE(read.ok) << read.error.message;
    // The text before "Distributions" takes 23 characters, so a limit of 30 keeps seven letters of
    // that word. The cut falls inside a word and adds no mark.
    EXPECT_EQ(read.book.settings.title, "Porting systemd To New Distrib") << front;
    ASSERT_EQ(read.warnings.size(), 1u) << front;
    // Only the message is compared, so the place where the title stands plays no part.
    EXPECT_TRUE(read.warnings[0].message ==
                "the title is 36 characters long: the title bar shows its first 30")
        << read.warnings[0].message;
  }
}

TEST(MarkdownReaderTest, TheFrontBlocksListsAreJoined) {
  const ParseResult read = Read(
      "---\nheading: [one, \"two\"]\ninfo:\n  - first\n  - 'second'\nlabels:\n- \"a\"\n- b\ntitle: >\n  "
      "Folded\n  "
      "title\n---\ntext\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  // A list under one key becomes a single entry joined with commas. This differs from repeating
  // the key, which gives an entry for each line.
  EXPECT_EQ(read.book.settings.headings, std::vector<std::string>{"one, two"});
  EXPECT_EQ(read.book.settings.info_lines, std::vector<std::string>{"first, second"});
  // After ">" the indented lines are folded into one, with a space between them.
  EXPECT_EQ(read.book.settings.title, "Folded title");
  EXPECT_EQ(WarningsOf(read),
            std::vector<std::string>{"notes.md:6:1: 'labels' means nothing to a book: left out"});
  EXPECT_EQ(Readable(read.book), Lines{"text"});
}

TEST(MarkdownReaderTest, FootnoteFaultsAreWarnedOf) {
  const ParseResult read = Read("x[^a] y[^none]\n\n[^a]: one\n[^A]: again\n[^unused]: never\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  EXPECT_EQ(WarningsOf(read),
            (std::vector<std::string>{
                "notes.md:4:1: the footnote [^A] is defined before: this definition is left out",
                "notes.md:1:8: no footnote [^none] is defined: it is shown as it is written",
                "notes.md:5:1: the footnote [^unused] is never referred to: it is left out"}));
  // The definitions' lines are not read as text, and everything after them keeps its place.
  const ParseResult places = Read("[^a]: one\n  " + std::string(80, 't') + "\n\nx[^a]\n");
  ASSERT_TRUE(places.ok);
  std::vector<int> lines;
  for (const SourceLine& line : places.book.lines) lines.push_back(line.source_line);
  // The text comes first with its own line, 4, though the note is written above it. The blank, the
  // rule and the note's first line then take 1, where the definition starts. The word of 80
  // letters does not fit after "one", so it starts a new line and keeps its own number, 2.
  EXPECT_EQ(lines, (std::vector<int>{4, 1, 1, 1, 2}));
}

// Whatever the assembler makes of a code line, every line of a code block is one, indented.
TEST(MarkdownReaderTest, CodeBlocksAreStoredAsCodeLines) {
  const ParseResult read = Read("- item\n\n  ```\n  x = 1\n\n  y\n  ```\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  WarningList warnings;
  const ReadingOptions options;
  // A second assembler is given the same code lines directly, and its output serves as the
  // expected value. The test thus holds whatever bytes a code line is stored as.
  BookAssembler code(warnings, options);
  Diagnostic error;
  // Six spaces are the item's two and the code block's four. The blank inside the block is added
  // as a code line too, so that it is compared like the others.
  for (const std::string line : {"      x = 1", "", "      y"}) ASSERT_TRUE(code.AddCodeLine(line, 1, error));
  // The item and a blank come before the three code lines, hence the offset of 2 below; the
  // assertion keeps those indexes in range.
  ASSERT_EQ(read.book.lines.size(), 5u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read.book.lines[i + 2].bytes, code.book().lines[i].bytes) << i;
    // Equal bytes are not enough: the line must also be marked as code, the blank one included.
    EXPECT_EQ(read.book.lines[i + 2].form, LineForm::kCode) << i;
  }
}

// One document with a title, a section, emphasis, a code span, a table, a quote, a list and a code
// block goes through reader, compiler and image check in turn. The assertions stop at the first
// stage that fails, since the next one needs its result.
TEST(MarkdownReaderTest, EveryDocumentBindsToASoundImage) {
  const ParseResult read =
      Read("# T\n\n## A\n\n*x* `y`\n\n| a |\n|---|\n| b |\n\n> q\n\n- l\n\n```\nc\n```\n");
  ASSERT_TRUE(read.ok);
  const CompileResult compiled = CompileBook(read.book);
  ASSERT_TRUE(compiled.ok) << compiled.error.message;
  EXPECT_EQ(CheckImage(compiled.image), "");
}

}  // namespace
}  // namespace quire
