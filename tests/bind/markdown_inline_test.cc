#include "bind/markdown_inline.h"

#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
}  // namespace quire
