/*
 * Checks the code page 437 conversions: byte to UTF-8 glyph, code point back to byte, the letter
 * test, the ASCII substitutes and the names of line-drawing pieces. OnlyCodePoint decodes a glyph
 * without the help of the text library, and the sweeps over all 256 byte values use it to compare
 * both directions. Other tests pin chosen bytes to exact results. No state is shared, so the tests
 * can run in any order.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quire {
namespace {

// The one code point of a glyph, or 0 when the text is not exactly one UTF-8 character.
char32_t OnlyCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  // The step through uint8_t matters where char is signed: 0xE2 would otherwise widen to
  // 0xFFFFFFE2 and pass for the lead byte of a four-byte character.
  const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(s[i])); };
  // The lead byte gives the length: 0xE2 means 3, while a stray continuation byte (0x80 to 0xBF)
  // means 0 and is refused. Comparing the length with s.size() then rejects both cut-off and
  // trailing text, and keeps the reads below in bounds.
  size_t length = b(0) < 0x80 ? 1 : b(0) >= 0xF0 ? 4 : b(0) >= 0xE0 ? 3 : b(0) >= 0xC0 ? 2 : 0;
  if (length == 0 || length != s.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
  }
  if (length == 1) return b(0);
  if (length == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  // ☺ is E2 98 BA: 0x2000 | 0x600 | 0x3A gives 0x263A.
  if (length == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// These two bytes show the same blank as 0x20, so the glyph alone cannot tell the three apart.
bool IsBlankAlias(int byte) { return byte == 0x00 || byte == 0xFF; }

TEST(Cp437Test, EveryGlyphIsOnePrintableCharacterAndOnlyTheBlanksRepeat) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = OnlyCodePoint(Cp437Glyph(static_cast<uint8_t>(b)));
    // The 0 that OnlyCodePoint returns for a malformed glyph fails here too, so no separate check
    // is needed.
    ASSERT_GE(cp, 0x20u) << "byte " << b;
    ASSERT_NE(cp, 0x7Fu) << "byte " << b;
    if (IsBlankAlias(b)) {
      EXPECT_EQ(cp, U' ') << "byte " << b;
    } else {
      // Byte 0x20 takes this branch, so the space is in the set and no byte but the two aliases
      // may show it.
      EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " repeats a glyph";
    }
  }
}

TEST(Cp437Test, EveryByteButTheBlankAliasesRoundTripsThroughTheReverseMap) {
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = OnlyCodePoint(Cp437Glyph(static_cast<uint8_t>(b)));
    // The reverse map can give only one byte for the blank, and that is 0x20.
    const int expected = IsBlankAlias(b) ? 0x20 : b;
    EXPECT_EQ(Cp437FromCodePoint(cp), std::optional<uint8_t>(static_cast<uint8_t>(expected))) << "byte " << b;
  }
}

TEST(Cp437Test, GlyphsOfTheBytesTheReaderUses) {
  const struct {
    uint8_t byte;
    char32_t code_point;
  } cases[] = {
      {0x01, U'☺'}, {0x0F, U'☼'}, {0x15, U'§'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1F, U'▼'},
      {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'}, {0xAE, U'«'}, {0xAF, U'»'},
      {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xC9, U'╔'}, {0xDA, U'┌'}, {0xDB, U'█'},
      {0xE1, U'ß'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'},
  };
  for (const auto& c : cases) {
    // The braces turn the byte into a number for the message; a uint8_t would be printed as a
    // character.
    EXPECT_EQ(OnlyCodePoint(Cp437Glyph(c.byte)), c.code_point) << "byte " << int{c.byte};
  }
}

// The letters beyond ASCII, written out as the glyphs they show: exactly these, and no sign,
// frame piece or block.
TEST(Cp437Test, TheLettersBeyondAsciiAreTheLatinAndGreekOnes) {
  const std::u32string letters = U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜƒáíóúñÑªºαßΓπΣσµτΦΘΩδφε";
  std::set<int> expected;
  // The dereference requires every listed letter to have a byte in the code page, so add only
  // letters that do.
  for (const char32_t c : letters) expected.insert(*Cp437FromCodePoint(c));
  for (int b = 0; b < 256; ++b) {
    // The comparison works both ways: a listed letter must be accepted and every other byte
    // refused, ASCII letters such as 0x41 included.
    EXPECT_EQ(IsCp437Letter(static_cast<uint8_t>(b)), expected.count(b) == 1) << "byte " << b;
  }
}

TEST(Cp437Test, TextToUtf8GivesEachBytesGlyph) {
  // The literal is split after \xe1 because a hex escape takes in every hex digit that follows,
  // and the "e" would become part of it.
  EXPECT_EQ(Cp437ToUtf8("Micha\x89l Stra\xe1" "e.txt"), "Michaël Straße.txt");
  EXPECT_EQ(Cp437ToUtf8(""), "");
  EXPECT_EQ(Cp437ToUtf8("a\xa4\xc4"), "añ─");
}

TEST(Cp437Test, ReverseMapTakesAsciiAsItIsAndRefusesWhatThePcLacks) {
  EXPECT_EQ(Cp437FromCodePoint(U'a'), 'a');
  EXPECT_EQ(Cp437FromCodePoint(0x03), 0x03);  // control codes stay themselves
  EXPECT_EQ(Cp437FromCodePoint(0x7F), 0x7F);
  EXPECT_EQ(Cp437FromCodePoint(0x00A0), 0xFF);  // no-break space
  // The beta shares a byte with ß, whose glyph 0xE1 shows, so the way back from 0xE1 does not give
  // beta.
  EXPECT_EQ(Cp437FromCodePoint(U'β'), 0xE1);
  EXPECT_EQ(Cp437FromCodePoint(U'€'), std::nullopt);
  EXPECT_EQ(Cp437FromCodePoint(U'中'), std::nullopt);
  EXPECT_EQ(Cp437FromCodePoint(0x10FFFF), std::nullopt);
  // One past the last Unicode code point: a value outside the range must be refused like an
  // unknown character.
  EXPECT_EQ(Cp437FromCodePoint(0x110000), std::nullopt);
}

TEST(Cp437Test, AsciiSubstitutesArePrintableAndKeepAscii) {
  for (int b = 0; b < 256; ++b) {
    const char c = Cp437Ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << b;
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(c, b);
    }
  }
  EXPECT_EQ(Cp437Ascii(0xDA), '+');
  EXPECT_EQ(Cp437Ascii(0xC4), '-');
  EXPECT_EQ(Cp437Ascii(0xCD), '=');
  EXPECT_EQ(Cp437Ascii(0xBA), '|');
  EXPECT_EQ(Cp437Ascii(0x82), 'e');
  EXPECT_EQ(Cp437Ascii(0xAE), '<');
  EXPECT_EQ(Cp437Ascii(0xFF), ' ');
}

TEST(Cp437Test, FramePiecesOfEveryStyleUseTheSingleLinePieceOfTheirShape) {
  // Rows: single line, double, single horizontal with double vertical, double horizontal with
  // single vertical; columns: the shapes below.
  const char names[] = "lkmjqxtuwvn";
  // The column order must match that of names. 0xDA and 0xC9 both stand in column 0 and so both
  // give 'l'. A byte listed in two rows, such as 0xC4, keeps its column.
  const uint8_t pieces[4][11] = {
      {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5},
      {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCC, 0xB9, 0xCB, 0xCA, 0xCE},
      {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA, 0xC7, 0xB6, 0xD2, 0xD0, 0xD7},
      {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xC6, 0xB5, 0xD1, 0xCF, 0xD8},
  };
  for (const auto& style : pieces) {
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Cp437AcsName(style[i]), names[i]) << "byte " << int{style[i]};
  }
  for (const int shade : {0xB0, 0xB1, 0xB2}) EXPECT_EQ(Cp437AcsName(static_cast<uint8_t>(shade)), 'a');
  for (const int plain : {0x41, 0x30, 0x20, 0x82, 0xAE}) EXPECT_EQ(Cp437AcsName(static_cast<uint8_t>(plain)), std::nullopt);
}

}  // namespace
}  // namespace quire
