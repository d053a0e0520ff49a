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

TEST(HexByteTest, TwoUpperCaseDigits) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x1B), "1B");
  EXPECT_EQ(HexByte(0xFF), "FF");
}

}  // namespace
}  // namespace quire
