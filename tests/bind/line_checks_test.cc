/*
 * Pins down when MarkerProblem warns about a line's program marker, and in which words. One
 * parameterized test compares its answer with the case's whole expected message, or with nothing
 * where the reader can run the marker.
 */
#include "bind/line_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quire {
namespace {

struct MarkerCheck {
  const char* name;
  std::string line;
  std::optional<std::string> problem;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkerCheck; without it a failing case would be printed as raw bytes.
void PrintTo(const MarkerCheck& c, std::ostream* os) { *os << c.name; }

class MarkerProblemTest : public ::testing::TestWithParam<MarkerCheck> {};

// The binder warns of a marker exactly where the reader, reading it its own way, cannot run it.
TEST_P(MarkerProblemTest, WarnsWhereTheReaderCannotRunTheMarker) {
  EXPECT_EQ(MarkerProblem(GetParam().line), GetParam().problem);
}

// Shared ending of the expected messages, except for the marker with neither ':' nor ']', which
// has its own.
const std::string kCannotRun = ": the reader cannot run it";

// The length limit is tried from both sides: a command of 80 letters passes, one of 81 is warned
// of.
INSTANTIATE_TEST_SUITE_P(
    Lines, MarkerProblemTest,
    ::testing::Values(
        MarkerCheck{"Runs", "[X -P:prog a]text", std::nullopt},
        MarkerCheck{"NoMarker", "plain [X text", std::nullopt},
        MarkerCheck{"ScreenOnly", "-C-[X no colon", std::nullopt},
        MarkerCheck{"BracketRightAfterTheColon", "[X:]a]x", std::nullopt},
        MarkerCheck{"NoColon", "[X prog]text", "program marker has no ':' before the program name" + kCannotRun},
        // The option slot reads the colon as its letter, so the reader finds none.
        MarkerCheck{"ColonTakenAsAnOption", "[X-:prog]text",
                    "program marker has no ':' before the program name" + kCannotRun},
        MarkerCheck{"NoColonNorBracket", "[X prog",
                    "program marker has no ':' and no ']': the reader hides the whole line and cannot run it"},
        MarkerCheck{"NoBracket", "[X:prog", "program marker has no ']' after the program name" + kCannotRun},
        MarkerCheck{"CommandAtTheLimit", "[X:" + std::string(80, 'a') + "]", std::nullopt},
        MarkerCheck{"CommandTooLong", "[X:" + std::string(81, 'a') + "]",
                    "program marker's command is 81 characters long (at most 80)" + kCannotRun}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
