/*
 * Checks how the command line is judged before any page is shown, and the texts that answer it.
 * Two tables of argument lists cover the requests for information and the unknown options, which
 * are read independently: one list can hold both. The later tests build a ReaderIdentity from a
 * program path and a book's title, then compare the help, version and error texts made from such
 * an identity. Those texts depend on whether the identity names the guide, and names and options
 * must reach them without control bytes.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "book/image_builder.h"
#include "tests/support/case_name.h"

namespace quire {
namespace {

struct RequestCase {
  std::vector<std::string> args;
  InfoRequest request;
};

// Named by the arguments themselves.
std::string NameOf(const RequestCase& c) { return testing::CaseName(c.args, "no_argument"); }
// GoogleTest finds this by the argument's type, so it has to stay in the namespace of RequestCase;
// a failing case then shows its arguments instead of raw bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << NameOf(c); }

class InfoRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(InfoRequestTest, Reads) { EXPECT_EQ(ReadInfoRequest(GetParam().args), GetParam().request); }

// Only the exact spelling counts: a trailing blank, capitals, a longer word or a shortened one all
// give kNone. With "12", "--help", "--version" the number is passed over and "--help", standing
// before "--version", decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoRequestTest,
    ::testing::Values(RequestCase{{"--help"}, InfoRequest::kHelp},
                      RequestCase{{"--version"}, InfoRequest::kVersion},
                      RequestCase{{}, InfoRequest::kNone},
                      // Wherever one of the two stands, it wins; the first of them when both do.
                      RequestCase{{"--help", "x"}, InfoRequest::kHelp},
                      RequestCase{{"x", "--version"}, InfoRequest::kVersion},
                      RequestCase{{"--version", "--help"}, InfoRequest::kVersion},
                      RequestCase{{"12", "--help", "--version"}, InfoRequest::kHelp},
                      RequestCase{{"--helpx"}, InfoRequest::kNone}, RequestCase{{"--help "}, InfoRequest::kNone},
                      RequestCase{{"--HELP"}, InfoRequest::kNone},
                      // No short forms: -h is an option the reader does not know.
                      RequestCase{{"-h"}, InfoRequest::kNone}, RequestCase{{"-v"}, InfoRequest::kNone},
                      RequestCase{{"--vers"}, InfoRequest::kNone}),
    [](const auto& info) { return NameOf(info.param); });

struct OptionCase {
  std::vector<std::string> args;
  // The first offending argument as it was typed, or empty when there is nothing to complain of.
  std::optional<std::string> unknown;
};

std::string NameOf(const OptionCase& c) { return testing::CaseName(c.args, "no_argument"); }
void PrintTo(const OptionCase& c, std::ostream* os) { *os << NameOf(c); }

class UnknownOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(UnknownOptionTest, Reads) { EXPECT_EQ(UnknownOption(GetParam().args), GetParam().unknown); }

// A leading "-" is forgiven when a number follows within the first six characters: "-00001x" is
// cut to "-00001" and passes, while "-1x" is short enough to keep its "x" and is reported. "-" and
// "-$" have no digits and are reported too.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownOptionTest,
    ::testing::Values(OptionCase{{}, std::nullopt}, OptionCase{{"--foo"}, "--foo"}, OptionCase{{"-h"}, "-h"},
                      OptionCase{{"--helpx"}, "--helpx"}, OptionCase{{"--VERSION"}, "--VERSION"},
                      OptionCase{{"-"}, "-"}, OptionCase{{"--"}, "--"}, OptionCase{{"-1x"}, "-1x"},
                      OptionCase{{"-$"}, "-$"},
                      // Numbers, in range or not, are the colour argument's to judge.
                      OptionCase{{"-1"}, std::nullopt}, OptionCase{{"-0"}, std::nullopt},
                      OptionCase{{"-$A"}, std::nullopt}, OptionCase{{"-99999999999"}, std::nullopt},
                      OptionCase{{"-00001x"}, std::nullopt},  // the first six, as the colour reads them
                      // Anything not starting with "-" is a colour argument, good or bad.
                      OptionCase{{"19"}, std::nullopt}, OptionCase{{"abc"}, std::nullopt},
                      OptionCase{{" -x"}, std::nullopt},
                      // Wherever it stands, among other arguments too; the first one is named.
                      OptionCase{{"3", "--foo"}, "--foo"}, OptionCase{{"-x", "-y"}, "-x"},
                      OptionCase{{"--help", "--foo"}, "--foo"}, OptionCase{{"--version"}, std::nullopt}),
    [](const auto& info) { return NameOf(info.param); });

// A book titled `title`, as the reader holds it.
BookImage BookTitled(std::string_view title) {
  // The identity cases differ in the title alone; the single line merely gives the book some text.
  ImageBuilder builder;
  builder.SetTitle(title);
  builder.AddLine("text");
  return builder.Build().image;
}

// The title decides whether the guide is named, not the program: an empty path falls back to
// "quire", yet with the title "Moby Dick" it does not name the guide.
TEST(IdentityTest, TheGuideAndTheUnboundReaderNameTheGuideOtherBooksTheirTitle) {
  // The program is the last part of the path, and the title loses its outer blanks. The last row
  // shows two treatments of byte 1B: caret form "^[" in the program name, but the arrow of the
  // book's character set in the title, where byte 82 likewise becomes é.
  const struct {
    std::string_view argv0, title;
    std::string program, shown_title;
    bool names_guide;
  } cases[] = {
      {"/usr/bin/quire", "The Quire Guide", "quire", "The Quire Guide", true},
      {"./build/app/quire-unbound", "Quire", "quire-unbound", "Quire", true},
      {"books/moby", "  Moby Dick ", "moby", "Moby Dick", false},
      {"", "Moby Dick", "quire", "Moby Dick", false},
      {"x/\x1b[31m", "Caf\x82 \x1b", "^[[31m", "Caf\u00e9 \u2190", false},  // no control byte is kept
  };
  for (const auto& c : cases) {
    const ReaderIdentity identity = IdentityOf(c.argv0, BookTitled(c.title));
    EXPECT_EQ(identity.program, c.program) << c.argv0;
    EXPECT_EQ(identity.title, c.shown_title) << c.title;
    EXPECT_EQ(identity.names_guide, c.names_guide) << c.title;
  }
}

// The identities are written out by hand, so a failure here points at the texts and not at
// IdentityOf.
TEST(InfoTextTest, ABookOtherThanTheGuideIsNamedAndTheGuideIsNot) {
  const ReaderIdentity guide{"quire", "The Quire Guide", true};
  const ReaderIdentity book{"moby", "Moby Dick", false};
  const ReaderIdentity untitled{"moby", "", false};
  const std::string guide_help = InfoText(InfoRequest::kHelp, guide);
  const std::string book_help = InfoText(InfoRequest::kHelp, book);
  EXPECT_TRUE(guide_help.starts_with("Usage: quire [SCHEME]\n       quire --help | --version\n"))
      << guide_help;
  EXPECT_TRUE(guide_help.ends_with("\nThe whole guide: man quire\n")) << guide_help;
  EXPECT_TRUE(book_help.starts_with("Moby Dick, a book in a Quire reader.\n\nUsage: moby [SCHEME]\n"))
      << book_help;
  EXPECT_EQ(book_help.find("man quire"), std::string::npos) << book_help;
  EXPECT_EQ(book_help.find("Usage: quire"), std::string::npos) << book_help;
  const std::string guide_version = InfoText(InfoRequest::kVersion, guide);
  // The version is cut from the guide's own first line, so the checks below hold for any version
  // number and still demand that both kinds of book report the same one.
  const std::string version = guide_version.substr(0, guide_version.find('\n'));
  EXPECT_TRUE(version.starts_with("quire ")) << version;
  EXPECT_EQ(guide_version, version + "\nThe whole guide: man quire\n");
  EXPECT_EQ(InfoText(InfoRequest::kVersion, book), "Moby Dick, a book in a Quire reader (" + version + ")\n");
  // Without a title the program name takes its place at the start of the line.
  EXPECT_EQ(InfoText(InfoRequest::kVersion, untitled), "moby, a book in a Quire reader (" + version + ")\n");
  EXPECT_EQ(InfoText(InfoRequest::kNone, book), "");
}

TEST(UnknownOptionTextTest, SaysWhatAndTheUsageWithNoControlByte) {
  const ReaderIdentity book{"moby", "Moby Dick", false};
  EXPECT_EQ(UnknownOptionText("--foo", ReaderIdentity{}),
            "quire: unknown option '--foo'\nUsage: quire [SCHEME]\n       quire --help | --version\n");
  // The option is echoed to a terminal, where a raw escape sequence would be obeyed: byte 1B comes
  // out as "^[" and 7F as "^?", with the printable "[2J" between them left alone.
  EXPECT_EQ(UnknownOptionText("--\x1b[2J\x7f", book),
            "moby: unknown option '--^[[2J^?'\nUsage: moby [SCHEME]\n       moby --help | --version\n");
}

}  // namespace
}  // namespace quire
