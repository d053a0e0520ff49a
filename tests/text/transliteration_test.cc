#include "text/transliteration.h"

#include <gtest/gtest.h>

#include <string>

#include "text/cp437.h"

namespace quire {
namespace {

struct Nearest {
  const char* name;
  char32_t c;
  std::string shown;  // as the screen shows it, in UTF-8
};

void PrintTo(const Nearest& k, std::ostream* os) { *os << k.name; }

class NearestFormTest : public ::testing::TestWithParam<Nearest> {};

TEST_P(NearestFormTest, IsShownAs) {
  EXPECT_EQ(Cp437ToUtf8(NearestCp437Form(GetParam().c)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestFormTest,
    ::testing::Values(
        // Typography.
        Nearest{"RightQuote", U'\u2019', "'"}, Nearest{"LeftQuote", U'\u2018', "'"},
        Nearest{"DoubleQuotes", U'\u201C', "\""}, Nearest{"LowDoubleQuote", U'\u201E', "\""},
        Nearest{"EmDash", U'\u2014', "--"}, Nearest{"EnDash", U'\u2013', "-"},
        Nearest{"Hyphen", U'\u2010', "-"},
        Nearest{"Minus", U'\u2212', "-"}, Nearest{"Ellipsis", U'\u2026', "..."},
        Nearest{"SingleGuillemet", U'\u203A', ">"}, Nearest{"Prime", U'\u2032', "'"},
        // Signs.
        Nearest{"Copyright", U'\u00A9', "(C)"}, Nearest{"Registered", U'\u00AE', "(R)"},
        Nearest{"TradeMark", U'\u2122', "TM"}, Nearest{"Euro", U'\u20AC', "EUR"},
        Nearest{"Times", U'\u00D7', "x"}, Nearest{"NotEqual", U'\u2260', "!="},
        Nearest{"DegreesCelsius", U'\u2103', "°C"}, Nearest{"OneThird", U'\u2153', "1/3"},
        Nearest{"CircledTwo", U'\u2461', "(2)"}, Nearest{"Superscript3", U'\u00B3', "3"},
        // Bullets, arrows, check marks, shapes: the code page's glyph of the same look where it has one.
        Nearest{"BlackCircle", U'\u25CF', "•"}, Nearest{"WhiteBullet", U'\u25E6', "o"},
        Nearest{"SmallSquare", U'\u25AA', "■"}, Nearest{"RightTriangle", U'\u25B6', ">"},
        Nearest{"DoubleArrow", U'\u21D2', "=>"}, Nearest{"LongArrow", U'\u27F6', "→"},
        Nearest{"HeavyArrow", U'\u2794', "→"}, Nearest{"CheckMark", U'\u2713', "√"},
        Nearest{"HeavyCheckMark", U'\u2714', "√"}, Nearest{"Ballot", U'\u2717', "x"},
        Nearest{"BoxChecked", U'\u2611', "[x]"}, Nearest{"Star", U'\u2605', "*"},
        Nearest{"Warning", U'\u26A0', "!"},
        // Spaces.
        Nearest{"EmSpace", U'\u2003', " "}, Nearest{"ThinSpace", U'\u2009', " "},
        Nearest{"IdeographicSpace", U'\u3000', " "}, Nearest{"SmallTilde", U'\u02DC', "~"},
        // Marks that take no room.
        Nearest{"ZeroWidthSpace", U'\u200B', ""}, Nearest{"ZeroWidthJoiner", U'\u200D', ""},
        Nearest{"ByteOrderMark", U'\uFEFF', ""}, Nearest{"SoftHyphen", U'\u00AD', ""},
        Nearest{"CombiningAcute", U'\u0301', ""}, Nearest{"VariationSelector16", U'\uFE0F', ""},
        Nearest{"SkinTone", U'\U0001F3FD', ""},
        // Latin letters: the same letter with the accents the code page has, else the base letter.
        Nearest{"ATilde", U'\u00E3', "a"}, Nearest{"CapitalAGrave", U'\u00C0', "A"},
        Nearest{"OStroke", U'\u00F8', "o"}, Nearest{"SCaron", U'\u0161', "s"},
        Nearest{"LStroke", U'\u0142', "l"}, Nearest{"NAcute", U'\u0144', "n"},
        Nearest{"SCommaBelow", U'\u0219', "s"}, Nearest{"CapitalCCaron", U'\u010C', "C"},
        Nearest{"ADiaeresisMacron", U'\u01DF', "ä"}, Nearest{"EDotBelowCircumflex", U'\u1EC7', "ê"},
        Nearest{"LigatureOE", U'\u0153', "oe"}, Nearest{"Thorn", U'\u00DE', "Th"},
        Nearest{"CapitalSharpS", U'\u1E9E', "SS"}, Nearest{"DottlessI", U'\u0131', "i"},
        Nearest{"FullwidthA", U'\uFF21', "A"},
        // Greek: the code page's letter where it is the same letter, else ELOT 743.
        Nearest{"GreekLambda", U'\u03BB', "l"}, Nearest{"GreekCapitalDelta", U'\u0394', "D"},
        Nearest{"GreekTheta", U'\u03B8', "th"}, Nearest{"GreekChi", U'\u03C7', "ch"},
        Nearest{"GreekMu", U'\u03BC', "µ"}, Nearest{"GreekFinalSigma", U'\u03C2', "σ"},
        Nearest{"GreekAlphaWithTonos", U'\u03AC', "α"}, Nearest{"GreekOmegaWithPsili", U'\u1F60', "o"},
        // Cyrillic: BGN/PCGN without diacritics.
        Nearest{"CyrillicEs", U'\u0421', "S"}, Nearest{"CyrillicZhe", U'\u0436', "zh"},
        Nearest{"CyrillicCapitalShcha", U'\u0429', "Shch"}, Nearest{"CyrillicShortI", U'\u0439', "y"},
        Nearest{"CyrillicYo", U'\u0451', "yo"}, Nearest{"CyrillicYa", U'\u044F', "ya"},
        Nearest{"CyrillicSoftSign", U'\u044C', "'"}, Nearest{"UkrainianYi", U'\u0457', "yi"},
        Nearest{"SerbianLje", U'\u0459', "lj"},
        // Frames: the single-line piece of the same shape.
        Nearest{"HeavyHorizontal", U'\u2501', "─"}, Nearest{"RoundCorner", U'\u256D', "┌"},
        Nearest{"HeavyCross", U'\u254B', "┼"}, Nearest{"DashedVertical", U'\u2506', "│"},
        Nearest{"BraceExtension", U'\u23AA', "│"}, Nearest{"LowerHalfEighths", U'\u2582', "▄"},
        // Everything else.
        Nearest{"Cjk", U'\u4E2D', "?"}, Nearest{"Hangul", U'\uD558', "?"},
        Nearest{"Emoji", U'\U0001F44B', "?"},
        Nearest{"Replacement", U'\uFFFD', "?"}, Nearest{"PrivateUse", U'\uE000', "?"},
        Nearest{"PastTheTable", U'\U0010FFFF', "?"}, Nearest{"BeforeTheTable", U'\u00A4', "?"}),
    [](const auto& info) { return std::string(info.param.name); });

// The codes of a plain line: the emphasis codes, tab, form feed and carriage return.
bool IsReadersCode(uint8_t b) {
  return b == 0x03 || b == 0x04 || b == 0x05 || b == 0x06 || b == 0x10 || b == 0x11 || b == 0x09 || b == 0x0C ||
         b == 0x0D;
}

TEST(TransliterationTableTest, HoldsOnlyWhatTheCodePageLacksAndShowsNoCode) {
  for (const Transliteration& row : TransliterationTable()) {
    const char32_t last = row.last ? row.last : row.code_point;
    EXPECT_LE(row.code_point, last);
    for (char32_t c = row.code_point; c <= last; ++c) {
      EXPECT_FALSE(Cp437FromCodePoint(c).has_value()) << std::hex << static_cast<unsigned>(c);
      if (c - row.code_point > 300) break;  // the wide ranges of marks: their starts tell enough
    }
    for (const char b : row.shown) {
      const auto code_point = static_cast<unsigned>(row.code_point);
      EXPECT_FALSE(IsReadersCode(static_cast<uint8_t>(b))) << std::hex << code_point;
      EXPECT_NE(static_cast<uint8_t>(b), 0x00) << std::hex << code_point;
    }
  }
}

// The no-break spaces of other widths are the code page's own no-break space, whose glyph is a
// blank.
TEST(TransliterationTableTest, NoBreakSpacesStayNoBreakSpaces) {
  EXPECT_EQ(NearestCp437Form(U'\u2007'), "\xFF");
  EXPECT_EQ(NearestCp437Form(U'\u202F'), "\xFF");
}

// Every character of a range, its first and last included, takes the range's form.
TEST(TransliterationTableTest, RangesCoverTheirEnds) {
  EXPECT_EQ(NearestCp437Form(U'\u0300'), "");
  EXPECT_EQ(NearestCp437Form(U'\u036F'), "");
  EXPECT_EQ(NearestCp437Form(U'\u0370'), "?");
  EXPECT_EQ(NearestCp437Form(U'\u2000'), " ");
  EXPECT_EQ(NearestCp437Form(U'\u200A'), " ");
  EXPECT_EQ(NearestCp437Form(U'\U000E007F'), "");
  EXPECT_EQ(NearestCp437Form(U'\U000E0080'), "?");
}

}  // namespace
}  // namespace quire
