#include "bind/markdown_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bind/book_compiler.h"
#include "book/image_check.h"
#include "tests/bind/readable_book.h"

namespace quire {
namespace {

using Lines = std::vector<std::string>;

ParseResult Read(const std::string& markdown) { return ReadMarkdown(markdown, {}); }

Lines BookOf(const std::string& markdown) {
  const ParseResult read = Read(markdown);
  EXPECT_TRUE(read.ok) << FormatDiagnostic("notes.md", read.error);
  return Readable(read.book);
}

std::string ErrorOf(const std::string& markdown, const ReadingOptions& options = {}) {
  const ParseResult read = ReadMarkdown(markdown, options);
  return read.ok ? "<no error>" : FormatDiagnostic("notes.md", read.error);
}

std::string Rule(char32_t c, size_t n) {
  std::string rule;
  for (size_t i = 0; i < n; ++i) rule += c == U'═' ? "═" : "─";
  return rule;
}

struct Document {
  const char* name;
  std::string markdown;
  Lines book;
};

void PrintTo(const Document& k, std::ostream* os) { *os << k.name; }

class MarkdownTest : public ::testing::TestWithParam<Document> {};

TEST_P(MarkdownTest, MakesTheseLines) { EXPECT_EQ(BookOf(GetParam().markdown), GetParam().book); }

INSTANTIATE_TEST_SUITE_P(
    Documents, MarkdownTest,
    ::testing::Values(
        Document{"LevelOneHeadingsStartSections",
                 "# One\n\nfirst\n\n# Two\nsecond\n",
                 {"@section One", "{b}One{/b}", Rule(U'═', 3), "", "first", "@section Two", "{b}Two{/b}",
                  Rule(U'═', 3), "", "second"}},
        Document{"OneTitleAndSectionsOfLevelTwo",
                 "# The Title\n\nIntro.\n\n## Part\n\ntext\n\n### Lesser\n\nmore\n",
                 {"{b}The Title{/b}", Rule(U'═', 9), "", "Intro.", "@section Part", "{b}Part{/b}",
                  Rule(U'═', 4), "", "text", "", "{u}Lesser{/u}", "", "more"}},
        Document{"Emphasis", "a *b* **c** _e_ __f__\n", {"a {i}b{/i} {b}c{/b} {i}e{/i} {b}f{/b}"}},
        Document{"StrongEmphasis", "***d***\n", {"{b}{i}d{/b}{/i}"}},
        // On the screen every "off" code ends the highlight, so the bold is switched on again.
        Document{
            "EmphasisInsideEmphasisStaysOn", "**bold *both* bold**\n", {"{b}bold {i}both{/i}{b} bold{/b}"}},
        Document{"CodeSpansAsTheyStand", "a `x  *y*` b\n", {"a x  *y* b"}},
        Document{
            "TightList", "- one\n- two\n  - nested\n- three\n", {"- one", "- two", "  - nested", "- three"}},
        Document{"LooseList", "- one\n\n- two\n", {"- one", "", "- two"}},
        Document{"NumberedList", "3. c\n4. d\n\n1) x\n", {"3. c", "4. d", "", "1) x"}},
        Document{"BlockQuote", "> quoted\n> > deeper\n", {"    quoted", "", "        deeper"}},
        Document{"CodeBlockKeepsTabs",
                 "text\n\n```\na\tb\n  c\n\nd\n```\n",
                 {"text", "", "a\\tb", "  c", "", "d"}},
        Document{"IndentedCodeInAList", "- item\n\n      code\n", {"- item", "", "  code"}},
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
        Document{"TildesStayTildes", "~/notes and `~`\n", {"~/notes and ~"}},
        Document{"CodePage437Letters",
                 "caf\u00e9 \u00bd \u2554\u2550\u2557\n",
                 {"caf\u00e9 \u00bd \u2554\u2550\u2557"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownReaderTest, TheLevelOneTitleBecomesTheBooksTitle) {
  EXPECT_EQ(Read("# My Notes\n\n## A\n\nx\n").book.settings.title, "My Notes");
  EXPECT_EQ(Read("@title Given\n\n# My Notes\n\n## A\n\nx\n").book.settings.title, "Given");
  // Two level-1 headings: each starts a section and neither is the title.
  EXPECT_EQ(Read("# A\n\nx\n\n# B\n\ny\n").book.settings.title, "");
  EXPECT_EQ(ReadMarkdown("just text\n", {.section_level = 0, .fallback_title = "notes"}).book.settings.title,
            "notes");
}

TEST(MarkdownReaderTest, TheSectionLevelCanBeChosen) {
  const std::string markdown = "# A\n\n## B\n\nx\n\n## C\n\ny\n";
  const ParseResult level_one = ReadMarkdown(markdown, {.section_level = 1, .fallback_title = ""});
  ASSERT_TRUE(level_one.ok);
  EXPECT_EQ(level_one.book.sections.size(), 1u);
  const ParseResult from_front_block = Read("@section-level 3\n\n" + markdown);
  ASSERT_TRUE(from_front_block.ok);
  EXPECT_EQ(from_front_block.book.sections.size(), 0u);
  EXPECT_EQ(Read(markdown).book.sections.size(), 2u);
}

TEST(MarkdownReaderTest, AYamlFrontBlockSetsTheHeader) {
  const ParseResult read = Read(
      "---\ntitle: \"Field Notes\"\nheading: one\nheading: two\npacked: yes\nauthor: Me\n# a "
      "comment\n---\n\ntext\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  EXPECT_EQ(read.book.settings.title, "Field Notes");
  EXPECT_EQ(read.book.settings.headings, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(read.book.settings.packed);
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

TEST(MarkdownReaderTest, LinesRememberTheirSourceLines) {
  const ParseResult read = Read("# A\n\none\ntwo\n\n```\nx\n  y\n```\n");
  ASSERT_TRUE(read.ok);
  std::vector<int> places;
  for (const SourceLine& line : read.book.lines) places.push_back(line.source_line);
  EXPECT_EQ(places, (std::vector<int>{1, 1, 3, 3, 7, 7, 8}));
}

TEST(MarkdownReaderTest, NestingDeeperThanTheIndentationShowsStopsGrowing) {
  const ParseResult read = Read(std::string(200, '>') + " deep\n");
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(Readable(read.book).back(), std::string(40, ' ') + "deep");
}

struct Bad {
  const char* name;
  std::string markdown;
  std::string error;
};

void PrintTo(const Bad& k, std::ostream* os) { *os << k.name; }

class BadMarkdownTest : public ::testing::TestWithParam<Bad> {};

TEST_P(BadMarkdownTest, NamesLineAndColumn) { EXPECT_EQ(ErrorOf(GetParam().markdown), GetParam().error); }

std::string Headings(int count, const std::string& marks) {
  std::string markdown;
  for (int i = 1; i <= count; ++i) markdown += marks + " Part " + std::to_string(i) + "\n\ntext\n\n";
  return markdown;
}

std::string WideTable(int columns) {
  std::string head = "|";
  std::string rule = "|";
  for (int i = 0; i < columns; ++i) head += " c |", rule += "---|";
  return "Before.\n\n" + head + "\n" + rule + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMarkdownTest,
    ::testing::Values(Bad{"InvalidUtf8", "ok\nab\xC3(\n", "notes.md:2:3: invalid UTF-8"},
                      Bad{"NulByte", std::string("ok\nab\0c\n", 8), "notes.md:2:3: NUL byte"},
                      Bad{"ATableTooWideToShow", WideTable(500),
                          "notes.md:3:1: the table is 2001 columns wide: the reader shows at most 273 "
                          "columns of a line, the "
                          "margin included"},
                      Bad{"ATableJustTooWide", WideTable(69),
                          "notes.md:3:1: the table is 277 columns wide: the reader shows at most 273 columns "
                          "of a line, the "
                          "margin included"},
                      Bad{"MoreSectionsThanTheMenuHolds", Headings(57, "#"),
                          "notes.md:225:3: too many sections: 57 (at most 56)"},
                      Bad{"DeeperSectionsThanTheMenuHolds", "# Title\n\n" + Headings(57, "##"),
                          "notes.md:227:4: too many sections: 57 (at most 56)"},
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
  EXPECT_EQ(read.book.lines.back().bytes.size(), 273u);
}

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
