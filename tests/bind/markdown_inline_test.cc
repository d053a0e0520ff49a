#include "bind/markdown_inline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quire {
namespace {

TEST(EntityCharTest, NumbersAndKnownNamesAreCharacters) {
  const struct {
    const char* entity;
    std::optional<char32_t> c;
  } cases[] = {
      {"&amp;", U'&'},        {"&nbsp;", 0xA0},         {"&#65;", U'A'},          {"&#x41;", U'A'},
      {"&#X6a;", U'j'},       {"&#x10FFFF;", 0x10FFFF}, {"&#1114112;", 0xFFFD},   {"&#0;", 0xFFFD},
      {"&#1234567;", 0xFFFD}, {"&#12345678;", {}},      {"&#xG1;", {}},           {"&#;", {}},
      {"&#x;", {}},           {"&copy;", {}},           {"&amp", {}},             {"amp;", {}},
      {"&;", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(EntityChar(c.entity), c.c) << c.entity;
}

// One call the reading makes on the inline text, at `offset` in the source.
struct Step {
  enum Kind {
    kText,
    kEntity,
    kSoftBreak,
    kHardBreak,
    kEmphasis,
    kEndEmphasis,
    kStrong,
    kEndStrong,
    kCode,
    kEndCode,
    kStrike,
    kEndStrike,
    kLink,
    kEndLink,  // `text` is the link's address
  };
  Step(Kind kind, size_t offset = 0, std::string text = {})
      : kind(kind), offset(offset), text(std::move(text)) {}

  Kind kind;
  size_t offset;
  std::string text;
};

// A source long enough for every offset a case names; its places only matter to the warnings.
const std::string kSource(100, 'x');

// The inline text, with what it met on the way.
struct Outcome {
  std::vector<StyledChar> chars;
  std::vector<size_t> offsets;
  WarningList warnings;
};

// The steps made as the reading makes them: each piece of text md4c reports first places the
// opening marks still waiting for it; a link's address is read apart, as it is written.
void RunSteps(const std::vector<Step>& steps, Outcome& out) {
  SourceMap places(kSource);
  BookAssembler assembler(out.warnings, {});
  InlineText text(assembler, places, out.warnings);
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kText:
        text.PlaceDueMarks(step.offset);
        ASSERT_TRUE(text.AppendText(step.text, step.offset));
        break;
      case Step::kEntity:
        text.PlaceDueMarks(step.offset);
        ASSERT_TRUE(text.AppendEntity(step.text, step.offset));
        break;
      case Step::kSoftBreak: text.PlaceDueMarks(step.offset); text.AppendSoftBreak(step.offset); break;
      case Step::kHardBreak: text.PlaceDueMarks(step.offset); text.AppendHardBreak(step.offset); break;
      case Step::kEmphasis: text.OpenEmphasis(); break;
      case Step::kEndEmphasis: text.CloseEmphasis(); break;
      case Step::kStrong: text.OpenStrong(); break;
      case Step::kEndStrong: text.CloseStrong(); break;
      case Step::kCode: ASSERT_TRUE(text.OpenCode(step.offset)); break;
      case Step::kEndCode: ASSERT_TRUE(text.CloseCode(step.offset)); break;
      case Step::kStrike: ASSERT_TRUE(text.OpenStrike(step.offset)); break;
      case Step::kEndStrike: ASSERT_TRUE(text.CloseStrike(step.offset)); break;
      case Step::kLink: text.OpenLink(); break;
      case Step::kEndLink: {
        InlineText address(assembler, places, out.warnings);
        address.KeepAsWritten();
        ASSERT_TRUE(address.AppendText(step.text, step.offset));
        text.CloseLink(address.chars(), step.offset);
        break;
      }
    }
  }
  text.Take(out.chars, out.offsets);
}

// A character's style as a letter: '.' none, 'i' italic, 'b' bold, 'B' both, 'n' code (kNoBreak),
// '`' the marks around code.
char StyleLetter(uint8_t style) {
  switch (style) {
    case 0: return '.';
    case kItalic: return 'i';
    case kBold: return 'b';
    case kBold | kItalic: return 'B';
    case kNoBreak: return 'n';
    case kNoBreak | kCodeMark: return '`';
    default: return '?';
  }
}

struct InlineCase {
  const char* name;
  std::vector<Step> steps;
  std::string text;    // the bytes
  std::string styles;  // each byte's style letter
  std::vector<size_t> offsets;
  std::vector<std::string> warnings = {};
};

void PrintTo(const InlineCase& c, std::ostream* os) { *os << c.name; }

class InlineTextTest : public ::testing::TestWithParam<InlineCase> {};

TEST_P(InlineTextTest, MakesTheseCharactersAtThesePlaces) {
  const InlineCase& c = GetParam();
  Outcome out;
  RunSteps(c.steps, out);
  std::string text, styles;
  for (const StyledChar& ch : out.chars) {
    text += static_cast<char>(ch.byte);
    styles += StyleLetter(ch.style);
  }
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(styles, c.styles);
  EXPECT_EQ(out.offsets, c.offsets);
  std::vector<std::string> warnings;
  for (const Diagnostic& warning : out.warnings) warnings.push_back(warning.message);
  EXPECT_EQ(warnings, c.warnings);
}

using S = Step;

INSTANTIATE_TEST_SUITE_P(
    Texts, InlineTextTest,
    ::testing::Values(
        InlineCase{
            "EmphasisAsStyles",
            {{S::kEmphasis}, {S::kText, 0, "a"}, {S::kEndEmphasis}, {S::kText, 1, " "}, {S::kStrong},
             {S::kText, 2, "b"}, {S::kEmphasis}, {S::kText, 3, "c"}, {S::kEndEmphasis}, {S::kEndStrong}},
            "a bc", "i.bB", {0, 1, 2, 3}},
        // The soft break takes the emphasis it stands in; the hard break is a character of its own.
        InlineCase{
            "Breaks",
            {{S::kEmphasis}, {S::kText, 0, "a"}, {S::kSoftBreak, 1}, {S::kText, 2, "b"}, {S::kEndEmphasis},
             {S::kHardBreak, 3}, {S::kText, 5, "c"}},
            "a b\rc", "iii..", {0, 1, 2, 3, 5}},
        // Code keeps its blanks and drops the emphasis around it; its opening mark stands where
        // its text does.
        InlineCase{
            "CodeBetweenBackticks",
            {{S::kEmphasis}, {S::kCode, 1}, {S::kText, 2, "x y"}, {S::kEndCode, 5}, {S::kEndEmphasis}},
            "`x y`", "`nnn`", {2, 2, 3, 4, 5}},
        InlineCase{
            "StruckTextBetweenTildesInItsEmphasis",
            {{S::kText, 0, "a "}, {S::kEmphasis}, {S::kStrike, 2}, {S::kText, 4, "b"}, {S::kEndStrike, 5},
             {S::kEndEmphasis}},
            "a ~~b~~", "..iiiii", {0, 1, 4, 4, 4, 5, 5}},
        InlineCase{
            "OpeningMarksInARowAllTakeThePlaceOfTheTextAfterThem",
            {{S::kStrike, 0}, {S::kCode, 2}, {S::kText, 3, "x"}, {S::kEndCode, 4}, {S::kEndStrike, 5}},
            "~~`x`~~", "..`n`..", {3, 3, 3, 3, 4, 5, 5}},
        InlineCase{"TabIsABlankBetweenWords", {{S::kText, 0, "a\tb"}}, "a b", "...", {0, 1, 2}},
        InlineCase{
            "TabStandsInCode",
            {{S::kCode, 0}, {S::kText, 1, "a\tb"}, {S::kEndCode, 4}},
            "`a\tb`", "`nnn`", {1, 1, 2, 3, 4}},
        InlineCase{
            "EntitiesAsTheirCharacters",
            {{S::kEntity, 0, "&amp;"}, {S::kEntity, 5, "&#233;"}, {S::kStrong}, {S::kEntity, 11, "&#x41;"},
             {S::kEndStrong}},
            "&\x82" "A", "..b", {0, 5, 11}},
        InlineCase{
            "UnknownEntityAsWritten",
            {{S::kEntity, 0, "&copy;"}},
            "&copy;", "......", {0, 1, 2, 3, 4, 5},
            {"unknown entity &copy;: it is shown as it is written"}},
        // The address follows the text where it says more, kept together as code is.
        InlineCase{
            "LinkAddressAfterItsText",
            {{S::kLink}, {S::kText, 1, "here"}, {S::kEndLink, 8, "a.org/x y"}},
            "here (a.org/x y)", ".....nnnnnnnnnnn",
            {1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
        InlineCase{
            "LinkWhoseAddressIsItsText",
            {{S::kLink}, {S::kText, 1, "a.org"}, {S::kEndLink, 8, "a.org"}},
            "a.org", ".....", {1, 2, 3, 4, 5}},
        InlineCase{
            "MailLinkWhoseAddressIsItsText",
            {{S::kLink}, {S::kText, 1, "me@a.org"}, {S::kEndLink, 11, "mailto:me@a.org"}},
            "me@a.org", "........", {1, 2, 3, 4, 5, 6, 7, 8}},
        // The address is weighed against the link's own text, not what comes before it.
        InlineCase{
            "AddressWeighedAgainstTheLinkTextAlone",
            {{S::kText, 0, "see "}, {S::kLink}, {S::kText, 4, "b"}, {S::kEndLink, 6, "b"}},
            "see b", ".....", {0, 1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InlineTextFaultTest, InvalidUtf8IsAFaultAtItsPlace) {
  const std::string source = "ab\ncd\xFF";
  SourceMap places(source);
  WarningList warnings;
  BookAssembler assembler(warnings, {});
  InlineText text(assembler, places, warnings);
  EXPECT_FALSE(text.AppendText("d\xFF", 4));
  EXPECT_EQ(text.fault().message, "invalid UTF-8");
  EXPECT_EQ(text.fault().line, 2);
  EXPECT_EQ(text.fault().column, 3);
}

}  // namespace
}  // namespace quire
