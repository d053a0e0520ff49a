// --from auto, the default: which reading each kind of file gets, by its name and then by its
// content, and the fault of the reading chosen, which names it.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "bind/source_binding.h"

namespace quire {
namespace {

const std::string kOverstruckPage =
    "LS(1)                     User Commands                    LS(1)\n"
    "\n"
    "N\bNA\bAM\bME\bE\n"
    "       ls - list _\bd_\bi_\br_\be_\bc_\bt_\bo_\br_\by contents\n"
    "\n"
    "GNU coreutils 9.1             2024-01-01                   LS(1)\n";
const std::string kSgrPage =
    "\x1B[1mCAT\x1B[0m(1)               User Commands              \x1B[1mCAT\x1B[0m(1)\n"
    "\n"
    "\x1B[1mNAME\x1B[0m\n"
    "       cat - concatenate files\n";

struct Recognised {
  const char* name;
  std::string path;
  std::string text;
  SourceFormat format;  // the reading it gets
  std::string fault;    // "" when it binds
};

void PrintTo(const Recognised& k, std::ostream* os) { *os << k.name; }

class RecognitionTest : public ::testing::TestWithParam<Recognised> {};

TEST_P(RecognitionTest, GetsTheReadingItsNameOrContentTells) {
  const Recognised& k = GetParam();
  const SourceText source{k.path, k.text};
  const BoundBook bound = BindSources(std::span(&source, 1), BindRequest{});
  ASSERT_EQ(bound.sources.size(), 1u);
  EXPECT_EQ(bound.sources[0].format, k.format);
  EXPECT_EQ(bound.fault ? FormatDiagnostic(k.path, bound.fault->diagnostic) : "", k.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecognitionTest,
    ::testing::Values(
        Recognised{"MarkdownByItsSuffix", "notes.md", "ok\n\xC3(\n", SourceFormat::kMarkdown,
                   "notes.md:2:1: read as a Markdown file: invalid UTF-8"},
        Recognised{"MarkdownByTheLongSuffix", "notes.markdown", "# Notes\n\ntext\n", SourceFormat::kMarkdown, ""},
        Recognised{"ABookSourceByItsSuffixEvenHoldingAManPage", "page.quire", kOverstruckPage,
                   SourceFormat::kQuire,
                   "page.quire:3:2: read as a book source: control character U+0008 (write {x08} for that "
                   "byte)"},
        Recognised{"AManPageInATxtFile", "ls.txt", kOverstruckPage, SourceFormat::kMan, ""},
        Recognised{"AManPageOfSgrEscapes", "cat.1", kSgrPage, SourceFormat::kMan, ""},
        Recognised{"AManPageWithoutASuffix", "LS", kOverstruckPage, SourceFormat::kMan, ""},
        // The shape of a header without the formatter's emphasis is no man page: a text.
        Recognised{"AHeaderWithoutEmphasis", "ls.txt", "LS(1)   User Commands   LS(1)\n\nNAME\n",
                   SourceFormat::kText, ""},
        // Overstrike without a man page's header is no man page either; a book source holds no
        // backspace, and a text shows it by its nearest form.
        Recognised{"OverstrikeWithoutAHeader", "notes.txt", "some b\bbold\n", SourceFormat::kText, ""},
        Recognised{"ATextThatParsesAsABookSource", "notes.txt", "@title Notes\nthe text\n", SourceFormat::kQuire,
                   ""},
        Recognised{"ATextThatDoesNot", "README", "a {brace} of braces\n@param x\n", SourceFormat::kText, ""},
        // A text that would parse as a book source but does not open as one stays a text, so
        // that its "~" shows.
        Recognised{"ATextThatDoesNotOpenWithADirective", "notes.txt", "see ~/.bashrc\n", SourceFormat::kText, ""},
        Recognised{"ADirectiveThatDoesNotParse", "notes.txt", "@title\n@nonsense\n", SourceFormat::kText, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --from names the reading whatever the name and the content say.
TEST(RecognitionTest, FromWinsOverTheNameAndTheContent) {
  const SourceText source{"ls.md", kOverstruckPage};
  BindRequest request;
  request.format = SourceFormat::kMan;
  const BoundBook bound = BindSources(std::span(&source, 1), request);
  ASSERT_TRUE(bound.ok) << bound.fault->diagnostic.message;
  EXPECT_EQ(bound.sources[0].format, SourceFormat::kMan);
  EXPECT_EQ(bound.image.BookTitle(), "LS(1)");
}

}  // namespace
}  // namespace quire
