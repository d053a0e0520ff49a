// quire-bind on the inputs other than the book source, as a command: which reading a file gets,
// --set over the source's own header, --extract --source, and the bad input of every kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bind/book_compiler.h"
#include "bind/markdown_reader.h"
#include "book/book.h"
#include "book/line_decoder.h"
#include "tests/bind/bind_rig.h"

namespace quire {
namespace {

namespace fs = std::filesystem;

// Binds a source text written inline in the test and looks at the book that comes out. Bind and
// Bound share one output path, so a test calls Bind first, and Bound then sees the latest result.
class SourceFormatsTest : public BindCommandTest {
 protected:
  // `name` matters as much as `text`: unless `more` holds --from, the reading a file gets depends
  // on its name and its content. The options in `more` go last on the command line. A second Bind
  // in the same test writes over the first book.
  int Bind(const std::string& name, const std::string& text, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {Write(name, Text(text)), "--reader", reader_, "-o", Path("book")};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  // Reads the file afresh at each call, so a Bind must have succeeded before it; that is why the
  // tests stop at once, with ASSERT_EQ, when Bind fails.
  BookImage Bound() { return BookImage(ImageIn(Read(Path("book")))); }
};

TEST_F(SourceFormatsTest, AFileNamedMdIsMarkdown) {
  ASSERT_EQ(Bind("notes.md", "# Notes\n\n## One\n\n*text*\n"), 0) << err_;
  const BookImage image = Bound();
  EXPECT_EQ(image.BookTitle(), "Notes");
  EXPECT_EQ(image.MenuCount(), 2);
  EXPECT_EQ(image.MenuTitle(1), "Notes");
  EXPECT_EQ(image.MenuTitle(2), "One");
  // rfind with position 0 can match only at the very start, so this asks whether out_ begins with
  // the text. The chunk sizes that follow are left open.
  EXPECT_EQ(out_.rfind(Path("notes.md") + ": 7 lines, 2 sections; chunks of ", 0), 0u) << out_;
  // The same file named otherwise is a book source, line for line.
  ASSERT_EQ(Bind("notes.txt", "# Notes\n\n## One\n\n*text*\n"), 0) << err_;
  // Five line ends make five lines: '#' has no special meaning in a book source, and the two blank
  // lines count because they come after the first text line.
  EXPECT_EQ(Bound().LineCount(), 5);
}

TEST_F(SourceFormatsTest, TextAndManPagesTakeTheirTitleFromTheFileName) {
  // --from is needed, since plain lines in a .txt file are otherwise read as a book source. The
  // title is the file name without its ending; `page` below has none and is taken whole.
  ASSERT_EQ(Bind("GPL-3.txt", "one\ntwo\n", {"--from", "text"}), 0) << err_;
  EXPECT_EQ(Bound().BookTitle(), "GPL-3");
  EXPECT_EQ(Bound().LineCount(), 2);
  ASSERT_EQ(Bind("page", "text\n", {"--from", "man"}), 0) << err_;
  EXPECT_EQ(Bound().BookTitle(), "page");
}

// Covers both spellings of the option, `--set key=value` and `--set=key=value`. The blanks around
// the given title are trimmed. The two given headings stand in place of the source's `One`, not
// after it, so the count is 2 and not 3. The margin is not given and keeps the source's value.
TEST_F(SourceFormatsTest, SetWinsOverTheSourcesOwnHeader) {
  ASSERT_EQ(Bind("b.quire", "@title Own\n@margin 3\n@heading One\ntext the text\n",
                 {"--set", "title= Given ", "--set=packed=yes", "--set", "heading=A", "--set", "heading=B"}),
            0)
      << err_;
  const BookImage image = Bound();
  EXPECT_EQ(image.BookTitle(), "Given");
  EXPECT_EQ(image.MarginWidth(), 3);
  EXPECT_NE(image.PackedTextFlag(), 0);
  ASSERT_EQ(image.HeadingCount(), 2);
  EXPECT_EQ(image.HeadingLine(2), "B");
}

TEST_F(SourceFormatsTest, SetChoosesTheSectionLevelOfMarkdown) {
  // At level 1 only `# A` begins a section, which leaves one menu entry; with the default below,
  // the `##` headings begin sections too.
  ASSERT_EQ(Bind("n.md", "# A\n\n## B\n\nx\n\n## C\n\ny\n", {"--set", "section-level=1"}), 0) << err_;
  EXPECT_EQ(Bound().MenuCount(), 1);
  ASSERT_EQ(Bind("n.md", "# A\n\n## B\n\nx\n\n## C\n\ny\n"), 0) << err_;
  EXPECT_EQ(Bound().MenuCount(), 3);  // the title's section, B and C
}

TEST_F(SourceFormatsTest, ExtractSourceWritesABookSourceThatBindsToTheSameReader) {
  ASSERT_EQ(Bind("n.md", "---\ntitle: Notes\npacked: yes\n---\n# T\n\n## A\n\nthe *text* ~\n"), 0) << err_;
  ASSERT_EQ(Run({"--extract", Path("book"), "--source", "-o", Path("back.quire")}), 0) << err_;
  // Silence is part of the result: a source that would give other image bytes brings a warning, as
  // the next test shows.
  EXPECT_EQ(err_, "");
  struct stat st {};
  ASSERT_EQ(::stat(Path("back.quire").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(Run({Path("back.quire"), "--reader", reader_, "-o", Path("again")}), 0) << err_;
  // Compares the whole files, so the title, the packing and the italics must all survive the way
  // through the source.
  EXPECT_EQ(Read(Path("again")), Read(Path("book")));
}

TEST_F(SourceFormatsTest, ExtractSourceSaysWhenTheBytesDiffer) {
  ImageBuilder builder;
  builder.AddLine("a book laid out by hand");
  ImageBuilder::Result built = builder.Build();
  Bytes image(built.image.Bytes().begin(), built.image.Bytes().end());
  image[0] = 0;  // quire-bind writes 'I' there
  ASSERT_EQ(Run({"--image", Write("x.img", image), "--reader", reader_, "-o", Path("book")}), 0) << err_;
  // The difference is a warning and not a failure: the status is 0 and the source is written all
  // the same.
  ASSERT_EQ(Run({"--extract", Path("book"), "--source", "-o", Path("back.quire")}), 0);
  EXPECT_EQ(
      err_,
      Path("book") +
          ": warning: the source makes the same book, but not the same bytes: quire-bind lays the image "
          "out otherwise from byte 0 of the header, in the header's first, unused byte on\n");
  EXPECT_TRUE(fs::exists(Path("back.quire")));
}

TEST_F(SourceFormatsTest, ExtractSourceRefusesAnImageThatIsNotSound) {
  // The reader with no book bound into it holds an image of zeros, hence the line count of 0. Two
  // lines are expected, the warning about the image and then the refusal.
  ASSERT_EQ(Run({"--extract", reader_, "--source", "-o", Path("back.quire")}), 1);
  EXPECT_EQ(err_, reader_ +
                      ": warning: its book image is not sound: the line count is 0, outside 1 to 16800\n" +
                      reader_ + ": no source is written for a book image that is not sound\n");
  EXPECT_FALSE(fs::exists(Path("back.quire")));
}

// No flag is needed for a text that fits only packed: it is packed, and the figures say so.
TEST_F(SourceFormatsTest, ATextThatFitsOnlyPackedIsPacked) {
  std::string text;
  // Each line is 20 characters and a line end, 21 bytes, so 13000 lines take 273000. Four chunks
  // of 64512 bytes hold only 258048, which is what forces packing. Packed, a line takes 7 bytes:
  // 9216 lines fill the first chunk exactly and the other 3784 make the 26488 of the second.
  for (int i = 0; i < 13000; ++i) text += "the the the the the \n";
  ASSERT_EQ(Bind("big.txt", text, {"--from", "text"}), 0) << err_;
  EXPECT_NE(Bound().PackedTextFlag(), 0);
  EXPECT_EQ(out_, Path("big.txt") +
                      ": 13000 lines, 0 sections; chunks of 64512, 26488, 0 and 0 bytes; packed to fit, 91000 "
                      "bytes against 273000 unpacked (143000 by the longest match)\n");
}

// One document and the header expected of its book. `args` are the options added to the command
// line, so a case can set the front block against --set.
struct Header {
  const char* name;
  std::string file;
  std::string text;
  std::vector<std::string> args;
  std::vector<std::string> info;  // the information window's lines
  int output;                     // the output options: 0 none, 1 print, 2 file, 3 both
};

// googletest finds this by argument-dependent lookup and shows a failing case by its name instead
// of dumping the struct's bytes.
void PrintTo(const Header& k, std::ostream* os) { *os << k.name; }

class DocumentHeaderTest : public SourceFormatsTest, public ::testing::WithParamInterface<Header> {};

// A Markdown file, a man page or a text is a document to read: the book offers P and T, and its
// information window holds its title, its file's name and the day it was bound, unless the source
// or the command line says otherwise. A book source keeps its header as it is written.
TEST_P(DocumentHeaderTest, TellsWhatTheDocumentIsAndOffersOutput) {
  const Header& k = GetParam();
  // Must be set before Bind, which puts the day into the book; a fixed day keeps the expected
  // lines independent of the clock.
  environment_.today = "2026-01-02";
  ASSERT_EQ(Bind(k.file, k.text, k.args), 0) << err_;
  const BookImage image = Bound();
  std::vector<std::string> info;
  // InfoLine counts from 1, so the loop runs up to and including InfoLineCount.
  for (int i = 1; i <= image.InfoLineCount(); ++i) info.push_back(image.InfoLine(i));
  EXPECT_EQ(info, k.info);
  EXPECT_EQ(image.OutputOptions(), k.output);
}

// The title line and the overstruck letters (N, backspace, N) mark this as a man page. The cases
// below name it ls.txt and give no --from, so it has to be recognised by its content.
const std::string kManPage =
    "LS(1)                     User Commands                    LS(1)\n\nN\bNA\bAM\bME\bE\n       ls - list\n";

// A setting replaces the default as a whole: one `info` line leaves just that line, not a fourth
// after the usual three. A title from --set also shows up as the first information line. The case
// with a byte order mark checks that the mark does not hide the front block's opening `---`.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentHeaderTest,
    ::testing::Values(
        Header{"Markdown", "notes.md", "# Field Notes\n\ntext\n", {},
               {"Field Notes", "notes.md", "Bound on 2026-01-02"}, 3},
        Header{"AManPage", "ls.txt", kManPage, {}, {"LS(1)", "ls.txt", "Bound on 2026-01-02"}, 3},
        Header{"AText", "GPL-3", "text\n", {"--from", "text"}, {"GPL-3", "GPL-3", "Bound on 2026-01-02"}, 3},
        Header{"TheTitleGivenOnTheCommandLine", "notes.md", "# Field Notes\n\ntext\n", {"--set", "title=Mine"},
               {"Mine", "notes.md", "Bound on 2026-01-02"}, 3},
        Header{"InfoOfTheFrontBlock", "notes.md", "---\ninfo: Mine\n---\ntext\n", {}, {"Mine"}, 3},
        Header{"OutputOfTheFrontBlock", "notes.md", "---\noutput: none\n---\ntext\n", {},
               {"notes", "notes.md", "Bound on 2026-01-02"}, 0},
        Header{"OutputOfTheFrontBlockAfterAByteOrderMark", "notes.md",
               "\xEF\xBB\xBF---\noutput: none\n---\ntext\n", {},
               {"notes", "notes.md", "Bound on 2026-01-02"}, 0},
        Header{"InfoOfTheCommandLine", "ls.txt", kManPage, {"--set", "info=Given"}, {"Given"}, 3},
        Header{"OutputOfTheCommandLine", "ls.txt", kManPage, {"--set", "output=print"},
               {"LS(1)", "ls.txt", "Bound on 2026-01-02"}, 1},
        Header{"ABookSource", "b.quire", "text\n", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourceFormatsTest, WithoutADayTheInformationWindowLeavesItOut) {
  // An empty day drops the third line altogether, so no "Bound on" is left without a date.
  environment_.today = "";
  ASSERT_EQ(Bind("notes.md", "# Field Notes\n\ntext\n"), 0) << err_;
  EXPECT_EQ(Bound().InfoLineCount(), 2);
  EXPECT_EQ(Bound().InfoLine(2), "notes.md");
}

// `text` is a std::string because some cases hold a NUL byte, which would end a C string early.
struct BadInput {
  const char* name;
  std::string file;
  std::string text;
  std::vector<std::string> args;
  std::string error;  // the last line written; "%" for the file
};

void PrintTo(const BadInput& k, std::ostream* os) { *os << k.name; }

class BadInputTest : public BindCommandTest, public ::testing::WithParamInterface<BadInput> {};

// One clear line naming the place, a failure status, and nothing written.
TEST_P(BadInputTest, IsRefusedAtItsPlaceAndLeavesNothing) {
  const BadInput& k = GetParam();
  const std::string file = Write(k.file, Text(k.text));
  std::vector<std::string> args = {file, "--reader", reader_, "-o", Path("out")};
  args.insert(args.end(), k.args.begin(), k.args.end());
  EXPECT_EQ(Run(args), 1);
  // err_ ends in a line end, so the search starts one character before it and finds the end of the
  // line above. With a single line there is none, and npos makes substr start at 0. Lines written
  // earlier are thus passed over.
  const size_t last = err_.rfind('\n', err_.size() - 2);
  EXPECT_EQ(err_.substr(last == std::string::npos ? 0 : last + 1), Expand(k.error, file) + "\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{k.file, "reader"}));
}

std::string LineOfMegabytes() { return "short\n" + std::string(3 << 20, 'x') + "\n"; }

// The excess in the two long-line messages is 3145728 - 64511 = 3081217. The cases with a NUL give
// the length to std::string, since the literal alone would be cut at that byte. E2 82 begins a
// three-byte character that the line end cuts off, and the error points at its first byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInput{"MarkdownInvalidUtf8", "n.md", "ok\n\nab\xE2\x82\n", {}, "%:3:3: read as a Markdown file: invalid UTF-8"},
        BadInput{"MarkdownNul", "n.md", std::string("ok\n\0", 4), {}, "%:2:1: read as a Markdown file: NUL byte"},
        BadInput{
            "MarkdownLineOfMegabytes",
            "n.md",
            LineOfMegabytes(),
            {},
            "%:2:1: line is too long: 3145728 bytes stored, 3081217 more than a chunk holds (at most 64511); "
            "packed, it would not fit either"},
        BadInput{
            "TextLineOfMegabytes",
            "n.txt",
            LineOfMegabytes(),
            {"--from", "text"},
            "%:2:1: line is too long: 3145728 bytes stored, 3081217 more than a chunk holds (at most 64511); "
            "packed, it would not fit either"},
        BadInput{"TextNul", "n.txt", std::string("a\0", 2), {"--from", "text"}, "%:1:2: read as a text: NUL byte"},
        BadInput{"ManInvalidUtf8", "n.1", "A(1) a A(1)\n\xC0\n", {"--from", "man"}, "%:2:1: read as a man page: invalid UTF-8"},
        BadInput{"TooManyTextLines",
                 "n.txt",
                 [] {
                   std::string text;
                   for (int i = 0; i < 17000; ++i) text += "x\n";
                   return text;
                 }(),
                 {"--from", "text"},
                 "%:16801:1: too many lines: 17000 (at most 16800): 200 lines too many, from this line on"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
