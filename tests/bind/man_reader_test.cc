/*
 * Checks that ReadManPage turns formatted man output into a book: sections, title, heading and
 * emphasis. One test formats a real page with groff, reads it, compares the result as readable
 * text and then compiles it into an image. The parameterized cases feed single lines with
 * overstrikes, escapes or typographic characters through the same Read helper, and the last test
 * gives it text that is no man page. The first test needs a shell with groff on the path.
 */
#include "bind/man_reader.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bind/book_compiler.h"
#include "book/image_check.h"
#include "tests/bind/readable_book.h"

namespace quire {
namespace {

using Lines = std::vector<std::string>;

// What a command writes on its standard output.
std::string OutputOf(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // A pipe that can't be opened gives an empty string, as does a command that prints nothing; the
  // exit status is not looked at, so callers judge by the text.
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// quire-bind's own man page as groff formats it for a UTF-8 terminal, bold and underline by
// overstriking, in one continuous page, as man does for a pager.
std::string FormattedPage() {
  const std::string page = std::string(QUIRE_SOURCE_DIR) + "/docs/quire-bind.1";
  // -P-c hands -c to groff's terminal driver, which makes it overstrike instead of writing SGR
  // escapes; -rLL=80n fixes the line length, so the expected lines don't hang on the terminal the
  // test runs in.
  return OutputOf("groff -man -Tutf8 -P-c -rcR=1 -rLL=80n " + page + " 2>/dev/null");
}

ParseResult Read(const std::string& page) {
  return ReadManPage(page, {.section_level = 0, .fallback_title = "file"});
}

// Gives the first match, or null where there is none. The pointer goes into `lines`, so it is good
// only while that vector lives unchanged.
const std::string* LineStarting(const Lines& lines, const std::string& start) {
  const auto it =
      std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  return it == lines.end() ? nullptr : &*it;
}

TEST(ManReaderTest, AFormattedPageBindsIntoItsSections) {
  const std::string page = FormattedPage();
  // Bold is a letter, a backspace and the same letter again. Stopping here tells a groff that is
  // absent or writes escapes apart from a fault in the reader.
  ASSERT_NE(page.find("N\bNA\bAM\bME\bE"), std::string::npos) << "groff did not overstrike:\n"
                                                              << page.substr(0, 400);
  const ParseResult read = Read(page);
  ASSERT_TRUE(read.ok) << FormatDiagnostic("quire-bind.1", read.error);
  std::vector<std::string> titles;
  for (const SourceSection& section : read.book.sections) titles.push_back(section.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                                              "BOOK SOURCE FORMAT", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}));
  EXPECT_EQ(read.book.settings.title, "QUIRE-BIND(1)");
  ASSERT_EQ(read.book.settings.headings.size(), 1u);
  // The page's description, as NAME gives it (groff sets the dash off with two blanks).
  EXPECT_EQ(read.book.settings.headings[0], "quire-bind  - bind a book into a copy of");

  const Lines lines = Readable(read.book);
  // The header and the footer are gone; each section starts with its heading in bold.
  EXPECT_EQ(LineStarting(lines, "QUIRE-BIND(1)"), nullptr);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "{b}NAME{/b}"), lines.end());
  EXPECT_EQ(lines[0], "@section NAME");
  // The synopsis: the command in bold, what the user puts in underlined.
  const std::string* synopsis = LineStarting(lines,
                                             "       {b}quire-bind{/b} {b}--image{/b} {u}image{/u} {b}-o{/b} "
                                             "{u}output{/u} [{b}--reader{/b} {u}reader{/u}]");
  EXPECT_NE(synopsis, nullptr) << testing::PrintToString(lines);
  // Compiling and checking the image shows that what was read can also be bound, not just shown as
  // text.
  const CompileResult compiled = CompileBook(read.book);
  ASSERT_TRUE(compiled.ok) << compiled.error.message;
  EXPECT_EQ(CheckImage(compiled.image), "");
}

struct ManLine {
  const char* name;
  std::string line;
  std::string book;
};

void PrintTo(const ManLine& k, std::ostream* os) { *os << k.name; }

class ManLineTest : public ::testing::TestWithParam<ManLine> {};

TEST_P(ManLineTest, Becomes) {
  // The seven blanks keep the line from standing at the left edge, where it would open a section,
  // as "First line" does in the last test. They must come back unchanged.
  const ParseResult read = Read("       " + GetParam().line + "\n");
  ASSERT_TRUE(read.ok) << read.error.message;
  EXPECT_EQ(Readable(read.book.lines.at(0).bytes), "       " + GetParam().book);
}

// Overstrikes are read pair by pair: "a\bab\bb" is a bold "a" and a bold "b", joined into one bold
// run. "_\b_" could be bold or underlined, and counts as bold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManLineTest,
    ::testing::Values(
        ManLine{"Bold", "a\bab\bb c", "{b}ab{/b} c"}, ManLine{"Underline", "_\bx_\by z", "{u}xy{/u} z"},
        ManLine{"UnderlineTheOtherWayRound", "x\b_", "{u}x{/u}"},
        ManLine{"BoldAndUnderlined", "_\bx\bx", "{b}{u}x{/b}{/u}"},
        ManLine{"BoldUnderscore", "_\b_", "{b}_{/b}"}, ManLine{"OtherOverstrikeShowsTheLast", "+\bo", "o"},
        ManLine{"SgrEscapes", "\x1B[1mbold\x1B[0m \x1B[4munder\x1B[24m \x1B[3mit\x1B[23m",
                "{b}bold{/b} {u}under{/u} {i}it{/i}"},
        ManLine{"OtherEscapesArePassedOver", "a\x1B[2Kb", "ab"},
        ManLine{"TypographyOfAUtf8Terminal", "speci\u2010fied \u2212x \u2018q\u2019 \u201Cw\u201D \u2014",
                "speci-fied -x 'q' \"w\" --"},
        ManLine{"ATildeStaysATilde", "~/.config", "~/.config"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no page header the title is the fallback given in Read. Unindented lines open sections and
// also stay in the text; the indented and the blank line open none.
TEST(ManReaderTest, TextThatIsNoManPageKeepsEveryLine) {
  const ParseResult read = Read("First line\n\n  second\nlast\n");
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.book.settings.title, "file");
  EXPECT_EQ(Readable(read.book),
            (Lines{"@section First line", "First line", "", "  second", "@section last", "last"}));
}

}  // namespace
}  // namespace quire
