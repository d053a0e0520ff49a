#include "book/colour_schemes.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

// Code lines stand apart in every scheme: on black, in a colour that is neither the text's, its
// emphasis' nor the bars'.
TEST(ColourSchemesTest, CodeIsOnBlackAndApartFromTheRest) {
  for (int n = 0; n < kSchemeCount; ++n) {
    const SchemeAttrs s = SchemeFor(n);
    EXPECT_EQ(s.code & 0xF0, 0) << n;
    EXPECT_NE(s.code, s.text) << n;
    EXPECT_NE(s.code, s.highlight) << n;
    EXPECT_NE(s.code, s.bar) << n;
    EXPECT_NE(s.code & 0x0F, s.text & 0x0F) << "the code's letters differ from the text's, scheme " << n;
  }
}

}  // namespace
}  // namespace quire
