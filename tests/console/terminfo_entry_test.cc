#include "console/terminfo_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/builtin_terminfo.h"
#include "console/terminal_caps.h"

#include <term.h>

namespace quire {
namespace {

constexpr const char* kBuiltinTerminals[] = {"xterm-256color", "xterm", "screen", "tmux-256color", "linux",
                                             "vt100"};

// Only what tinfo hands out: the standard capabilities and the extended ones the console reads.
TerminfoEntry AsTinfoSeesIt(TerminfoEntry entry) {
  std::set<std::string, std::less<>> standard = {"Ss", "Se", "Sync"};
  for (const char* const* table : {boolnames, numnames, strnames}) {
    for (const char* const* name = table; *name != nullptr; ++name) standard.insert(*name);
  }
  std::erase_if(entry.flags, [&](const auto& name) { return !standard.contains(name); });
  std::erase_if(entry.numbers, [&](const auto& cap) { return !standard.contains(cap.first); });
  std::erase_if(entry.strings, [&](const auto& cap) { return !standard.contains(cap.first); });
  return entry;
}

class BuiltinTerminfoTest : public testing::TestWithParam<const char*> {};

// Our reader of compiled entries agrees with tinfo, capability by capability, on each entry the
// reader carries, and the screen is worked the same way from either.
TEST_P(BuiltinTerminfoTest, ReadsAsTinfoReadsIt) {
  const char* term = GetParam();
  // The built-in entries were taken from this same database.
  const std::optional<TerminfoEntry> loaded = MachineTerminfoEntry(term);
  if (!loaded) GTEST_SKIP() << "this machine's terminfo has no " << term;
  const std::optional<TerminfoEntry> builtin = ReadCompiledTerminfo(BuiltinTerminfo(term));
  ASSERT_TRUE(builtin.has_value());
  const TerminfoEntry seen = AsTinfoSeesIt(*builtin);
  EXPECT_EQ(seen.flags, loaded->flags);
  // setupterm puts the size of the terminal it was given, if any, in place of the entry's.
  auto without_size = [](std::map<std::string, int, std::less<>> numbers) {
    numbers.erase("cols");
    numbers.erase("lines");
    return numbers;
  };
  EXPECT_EQ(without_size(seen.numbers), without_size(loaded->numbers));
  EXPECT_EQ(seen.strings, loaded->strings);
  for (const bool utf8 : {false, true}) {
    const TerminalSettings settings{utf8, false, nullptr};
    EXPECT_EQ(CapsFromEntry(term, &*builtin, settings), CapsFromTerminfo(term, settings));
  }
}

INSTANTIATE_TEST_SUITE_P(Carried, BuiltinTerminfoTest, testing::ValuesIn(kBuiltinTerminals),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

TEST(BuiltinTerminfoTest, ExtendedCapabilitiesAreRead) {
  const std::optional<TerminfoEntry> xterm = ReadCompiledTerminfo(BuiltinTerminfo("xterm-256color"));
  ASSERT_TRUE(xterm.has_value());
  ASSERT_NE(xterm->String("Ss"), nullptr);  // the cursor's shape, an extended string
  EXPECT_EQ(*xterm->String("Ss"), "\x1b[%p1%d q");
  EXPECT_EQ(xterm->Number("colors"), 256);  // a 32-bit number in this entry's format
  EXPECT_TRUE(xterm->Flag("bce"));
}

TEST(BuiltinTerminfoTest, OnlyTheCarriedTypesAreThere) {
  EXPECT_TRUE(BuiltinTerminfo("xterm-kitty").empty());
  EXPECT_TRUE(BuiltinTerminfo("").empty());
  EXPECT_TRUE(BuiltinTerminfo("xterm-256colo").empty());
}

// Any cut of an entry, or an offset that points out of its table, is refused rather than read
// past its end (the sanitizers' build sees every byte read).
TEST(ReadCompiledTerminfoTest, RefusesBrokenEntries) {
  const std::span<const uint8_t> whole = BuiltinTerminfo("xterm-256color");
  ASSERT_FALSE(whole.empty());
  const size_t standard_end = 12 + (whole[2] | whole[3] << 8) + (whole[4] | whole[5] << 8);
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::optional<TerminfoEntry> cut = ReadCompiledTerminfo(whole.first(length));
    if (length < standard_end) {
      EXPECT_FALSE(cut.has_value()) << "cut at " << length;
    }
  }
  std::vector<uint8_t> bad_magic(whole.begin(), whole.end());
  bad_magic[1] = 0x03;
  EXPECT_FALSE(ReadCompiledTerminfo(bad_magic).has_value());
  // The first string offset (kbs's table is far shorter than 0x7000).
  const int names = whole[2] | whole[3] << 8, flags = whole[4] | whole[5] << 8;
  const int numbers = whole[6] | whole[7] << 8;
  size_t first_string = 12 + static_cast<size_t>(names + flags);
  first_string += first_string % 2 + static_cast<size_t>(numbers) * 4;
  std::vector<uint8_t> bad_offset(whole.begin(), whole.end());
  bad_offset[first_string] = 0x00;
  bad_offset[first_string + 1] = 0x70;
  EXPECT_FALSE(ReadCompiledTerminfo(bad_offset).has_value());
}

}  // namespace
}  // namespace quire
