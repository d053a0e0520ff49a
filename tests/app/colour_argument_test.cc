/*
 * Runs a table of argument lists through ReadColourArgument, checking the invalid flag and the
 * scheme together, then tries the limits of ReadInteger on its own. Each row's arguments also make
 * its test name, and GoogleTest wants those names unique, so a row cannot be entered twice.
 */
#include "app/colour_argument.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace quire {
namespace {

struct ArgumentCase {
  std::vector<std::string> args;
  bool invalid;
  // Empty with `invalid` false means that no scheme was chosen, as with no argument or with two;
  // empty with `invalid` true means that the one argument was bad.
  std::optional<int> scheme;
};

// Named by the arguments themselves.
std::string NameOf(const ArgumentCase& c) { return testing::CaseName(c.args, "no_argument"); }
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << NameOf(c); }

class ColourArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ColourArgumentTest, Reads) {
  const ColourArgument result = ReadColourArgument(GetParam().args);
  EXPECT_EQ(result.invalid, GetParam().invalid);
  EXPECT_EQ(result.scheme, GetParam().scheme);
}

// Schemes run from 0 to 18, in decimal or, after "$", in hexadecimal: "$12" is 16 + 2 = 18 and is
// taken, "$13" is 19 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourArgumentTest,
    ::testing::Values(ArgumentCase{{}, false, std::nullopt}, ArgumentCase{{"18"}, false, 18},
                      ArgumentCase{{"0"}, false, 0}, ArgumentCase{{"19"}, true, std::nullopt},
                      ArgumentCase{{"-1"}, true, std::nullopt}, ArgumentCase{{"abc"}, true, std::nullopt},
                      ArgumentCase{{"1x"}, true, std::nullopt}, ArgumentCase{{"$A"}, false, 10},
                      ArgumentCase{{"$a"}, false, 10}, ArgumentCase{{"0000001"}, false, 0},  // first six
                      ArgumentCase{{"  7"}, false, 7}, ArgumentCase{{"+5"}, false, 5},
                      ArgumentCase{{"-0"}, false, 0}, ArgumentCase{{""}, true, std::nullopt},
                      ArgumentCase{{"$"}, true, std::nullopt}, ArgumentCase{{"7 "}, true, std::nullopt},
                      ArgumentCase{{"$12"}, false, 18}, ArgumentCase{{"$13"}, true, std::nullopt},
                      ArgumentCase{{"5", "6"}, false, std::nullopt},  // two arguments: ignored
                      ArgumentCase{{"abc", "6"}, false, std::nullopt},
                      // The reading itself takes any text; the entry has judged options first.
                      ArgumentCase{{"--helpx"}, true, std::nullopt},
                      ArgumentCase{{"--help", "x"}, false, std::nullopt}),
    [](const auto& info) { return NameOf(info.param); });

TEST(ReadIntegerTest, RangeOfThirtyTwoBits) {
  EXPECT_EQ(ReadInteger("2147483647"), 2147483647LL);
  EXPECT_EQ(ReadInteger("-2147483648"), -2147483648LL);
  EXPECT_EQ(ReadInteger("99999999999"), std::nullopt);
  // Hexadecimal fills all 32 bits without a sign, so this is 4294967295 and not -1; one digit more
  // is refused.
  EXPECT_EQ(ReadInteger("$FFFFFFFF"), 0xFFFFFFFFLL);
  EXPECT_EQ(ReadInteger("$1FFFFFFFF"), std::nullopt);
}

}  // namespace
}  // namespace quire
