#include "app/command_line.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace quire {
namespace {

struct RequestCase {
  std::vector<std::string> args;
  InfoRequest request;
};

// Named by the arguments themselves.
std::string NameOf(const RequestCase& c) { return testing::CaseName(c.args, "no_argument"); }
void PrintTo(const RequestCase& c, std::ostream* os) { *os << NameOf(c); }

class InfoRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(InfoRequestTest, Reads) { EXPECT_EQ(ReadInfoRequest(GetParam().args), GetParam().request); }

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
                      // No short forms: -h stays a colour argument, a bad one, as it always was.
                      RequestCase{{"-h"}, InfoRequest::kNone}, RequestCase{{"-v"}, InfoRequest::kNone},
                      RequestCase{{"--vers"}, InfoRequest::kNone}),
    [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace quire
