// Several files joined into one book: where one file's lines meet the next one's.
#include "bind/several_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quire {
namespace {

// A file of the given lines (numbered from 1 in the file), each line a section where its text
// starts with '#'.
SourceBook File(const std::string& path, const std::vector<std::string>& lines) {
  SourceBook file{path, {}};
  for (const std::string& text : lines) {
    const int number = static_cast<int>(file.book.lines.size()) + 1;
    if (text.starts_with("#")) file.book.sections.push_back({text.substr(1), file.book.lines.size(), number});
    file.book.lines.push_back({text, number, LineForm::kAsStored});
  }
  return file;
}

std::vector<std::string> Lines(const JoinedBook& joined) {
  std::vector<std::string> lines;
  for (const SourceLine& line : joined.book.lines) lines.push_back(line.bytes);
  return lines;
}

struct Meeting {
  const char* name;
  std::vector<std::string> first, second;
  std::vector<std::string> joined;
};

void PrintTo(const Meeting& m, std::ostream* os) { *os << m.name; }

class FilesMeetTest : public ::testing::TestWithParam<Meeting> {};

TEST_P(FilesMeetTest, WithOneBlankLineBetweenThem) {
  const Meeting& m = GetParam();
  const JoinedBook joined = JoinBooks({File("a.md", m.first), File("b.md", m.second)});
  ASSERT_TRUE(joined.ok);
  EXPECT_EQ(Lines(joined), m.joined);
  // The second file's section (its own, or the one titled by its name) starts at its own first
  // line, not at the blank before it, and the blank is the first file's.
  const size_t second_start = m.joined.size() - m.second.size();
  ASSERT_EQ(joined.book.sections.size(), 2u);
  EXPECT_EQ(joined.book.sections[1].first_line, second_start);
  EXPECT_EQ(FileOfLine(joined, second_start - 1), 0u);
  EXPECT_EQ(FileOfLine(joined, second_start), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesMeetTest,
    ::testing::Values(Meeting{"NeitherHasABlank", {"#Alpha", "alpha text"}, {"#Beta", "beta text"},
                              {"#Alpha", "alpha text", "", "#Beta", "beta text"}},
                      Meeting{"TheFirstEndsWithOne", {"#Alpha", "alpha text", ""}, {"#Beta", "beta text"},
                              {"#Alpha", "alpha text", "", "#Beta", "beta text"}},
                      Meeting{"TheSecondStartsWithOne", {"#Alpha", "alpha text"}, {"", "beta text"},
                              {"#Alpha", "alpha text", "", "beta text"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty file adds no blank line: there is nothing to keep apart.
TEST(FilesMeetTest, AnEmptyFileAddsNone) {
  const JoinedBook joined = JoinBooks({File("a.md", {"alpha"}), File("b.md", {}), File("c.txt", {"gamma"})});
  ASSERT_TRUE(joined.ok);
  EXPECT_EQ(Lines(joined), (std::vector<std::string>{"alpha", "", "gamma"}));
}

}  // namespace
}  // namespace quire
