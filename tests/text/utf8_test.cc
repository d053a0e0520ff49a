#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "text/strings.h"

namespace quire {
namespace {

TEST(WithControlsShownTest, ControlBytesAreShownAndNeverSent) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text\n", "plain text\n"},
      {"caf\xC3\xA9 \xE2\x86\x91", "caf\xC3\xA9 \xE2\x86\x91"},  // UTF-8 stays as it is
      {"\x1b[31mred", "^[[31mred"},
      {std::string("a\0b", 3), "a^@b"},
      {"\x01\x1f\x7f\t\r", "^A^_^?^I^M"},
      {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},  // a C1 control (CSI) in UTF-8
      {"\x9B" "2J", "\\x9B2J"},           // and as a byte that is no UTF-8
      {"\xE2\x86", "\\xE2\\x86"},         // a character cut short
  };
  for (const auto& c : cases) EXPECT_EQ(WithControlsShown(c.text), c.shown) << c.shown;
}

TEST(DecodeUtf8Test, DecodesWholeTextOrSaysHowManyCharactersCameBeforeTheFault) {
  const struct {
    std::string bytes;
    bool ok;
    std::u32string chars;  // decoded before the fault, or all of them
    size_t bad_index;
  } cases[] = {
      {"", true, U"", 0},
      {"caf\xC3\xA9 \xE2\x86\x91 \xF0\x9F\x98\x80", true, U"caf\u00e9 \u2191 \U0001F600", 0},
      {"ab\x80", false, U"ab", 2},             // a stray continuation byte
      {"a\xC3", false, U"a", 1},               // cut off at the end
      {"\xC3\xA9\xE2\x86x", false, U"\u00e9", 1},  // cut off by a character
      {"\xC0\xAF", false, U"", 0},             // an overlong form
      {"x\xED\xA0\x80", false, U"x", 1},        // a surrogate
      {"\xF4\x90\x80\x80", false, U"", 0},     // past U+10FFFF
  };
  for (const auto& c : cases) {
    std::u32string chars = U"left over";
    size_t bad_index = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, chars, bad_index), c.ok) << WithControlsShown(c.bytes);
    EXPECT_EQ(bad_index, c.bad_index) << WithControlsShown(c.bytes);
    EXPECT_EQ(chars, c.chars) << WithControlsShown(c.bytes);
  }
}

TEST(HexByteTest, TwoUpperCaseDigits) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x1B), "1B");
  EXPECT_EQ(HexByte(0xFF), "FF");
}

// Only a mark at the very start is taken off, once.
TEST(WithoutByteOrderMarkTest, TakesOffTheOpeningMarkAlone) {
  EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB\xBFtext"), "text");
  EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBFtext"), "\xEF\xBB\xBFtext");
  EXPECT_EQ(WithoutByteOrderMark("te\xEF\xBB\xBFxt"), "te\xEF\xBB\xBFxt");
  EXPECT_EQ(WithoutByteOrderMark("\xEF\xBBtext"), "\xEF\xBBtext");
  EXPECT_EQ(WithoutByteOrderMark(""), "");
}

}  // namespace
}  // namespace quire
