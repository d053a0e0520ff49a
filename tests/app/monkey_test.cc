// Long random key streams against random books: keys the reader acts on, random bytes, keys held
// down, lone Escs, finds, and resizes down below 80 x 24 and back, in bursts of every size, on
// books of every shape (1 to 3000 lines, 0 to 56 sections, margins, stored screen images, lines
// of numeric codes, packed text). At every wait for a key the reader keeps its promises
// (tests/support/reader_script.h: the view inside the book, the terminal showing the screen in
// its size), and every run ends in a quit. The sanitizers of the asan preset watch every read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "book/image_builder.h"
#include "tests/support/reader_script.h"

namespace quire {
namespace {

using testing::kReaderKeys;
using testing::ScriptedTerminal;
using testing::ScriptStep;

constexpr const char* kWords[] = {"the", "reader", "shows", "a", "page", "of", "text", "while", "every",
                                  "line", "moves", "up", "Quire", "BOOK", "find", "zebra"};

class Monkey {
 public:
  explicit Monkey(uint32_t seed) : engine_(seed) {}

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  char Byte() { return static_cast<char>(Between(0, 255)); }
  std::string Word() { return kWords[Between(0, std::size(kWords) - 1)]; }

  BookImage Book() {
    ImageBuilder builder;
    builder.SetTitle(Words(Between(0, 6)));
    builder.SetMarginWidth(static_cast<uint8_t>(OneIn(4) ? Between(0, 80) : Between(0, 8)));
    builder.SetSchemeNumber(static_cast<uint8_t>(Between(0, 18)));
    builder.SetMenuStyle(static_cast<uint8_t>(Between(0, 4)));
    builder.SetOutputOptions(static_cast<uint8_t>(Between(0, 3)));
    const bool packed = OneIn(3);
    builder.SetPackedTextFlag(packed ? 1 : 0);
    for (int i = Between(0, 3); i > 0; --i) builder.AddHeading(Words(Between(0, 6)));
    for (int i = Between(0, 10); i > 0; --i) builder.AddInfoLine(Words(Between(0, 9)));
    const int lines = LineCount();
    const std::vector<int> starts = SectionStarts(lines);
    size_t next_section = 0;
    for (int i = 0; i < lines; ++i) {
      if (next_section < starts.size() && starts[next_section] == i) {
        builder.StartSection(Words(Between(1, 8)));
        ++next_section;
      }
      builder.AddLine(Line(packed));
    }
    ImageBuilder::Result result = builder.Build();
    EXPECT_TRUE(result.ok) << result.error;
    return result.image;
  }

  TerminalSize Size() {
    if (OneIn(8)) return {80, Between(1, 23)};  // too small: the reader shows the top of its 24 rows
    if (OneIn(8)) return {Between(20, 79), Between(10, 40)};
    return {OneIn(5) ? Between(81, 200) : 80, Between(24, 60)};
  }

  // The next burst, or a resize, until `keys` keys have been pressed (a resize counts as one).
  std::optional<ScriptStep> Step(int& keys) {
    if (keys <= 0) return std::nullopt;
    ScriptStep step;
    int pressed = 1;
    const int kind = Between(0, 99);
    if (kind < 40) {
      pressed = Between(1, 12);
      for (int i = 0; i < pressed; ++i) step.bytes += Key();
    } else if (kind < 50) {
      pressed = Between(10, 150);
      const std::string key = Key();
      for (int i = 0; i < pressed; ++i) step.bytes += key;
    } else if (kind < 68) {
      step.bytes = Key();  // on its own, so that an Esc is the Esc key
    } else if (kind < 78) {
      pressed = Between(1, 24);
      for (int i = 0; i < pressed; ++i) step.bytes += Byte();
    } else if (kind < 90) {
      step.bytes = "f" + Word() + "\r" + (OneIn(2) ? "g" : "l");
      pressed = static_cast<int>(step.bytes.size());
    } else {
      step.resize = Size();
    }
    keys -= pressed;
    return step;
  }

 private:
  std::string Key() { return std::string(kReaderKeys[Between(0, std::size(kReaderKeys) - 1)]); }

  std::string Words(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i > 0 ? " " : "") + Word();
    return text;
  }

  int LineCount() {
    switch (Between(0, 2)) {
      case 0: return Between(1, 20);
      case 1: return Between(21, 300);
      default: return Between(301, 3000);
    }
  }

  // Distinct lines, in order, where sections start.
  std::vector<int> SectionStarts(int lines) {
    std::vector<int> all(static_cast<size_t>(lines));
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> starts;
    std::sample(all.begin(), all.end(), std::back_inserter(starts), Between(0, std::min(56, lines)), engine_);
    return starts;
  }

  // A stored line of any kind; a carriage return would end it early, so none is in it.
  std::string Line(bool packed) {
    std::string line = AnyLine(packed);
    std::replace(line.begin(), line.end(), '\r', '\x0e');
    return line;
  }

  std::string AnyLine(bool packed) {
    const int kind = Between(0, 99);
    if (kind < 8) return "";
    if (kind < 60) return PlainLine(Between(0, 12));
    if (kind < 66) return PlainLine(Between(20, 60));
    if (kind < 76) return EscLine();
    if (kind < 84) return NulLine();
    if (kind < 92) return HighBytes(packed);
    std::string bytes;
    for (int i = Between(0, 120); i > 0; --i) bytes += Byte();
    return bytes;
  }

  // Words with emphasis, tabs, tildes and form feeds; now and then a screen-only mark or a
  // program marker before them.
  std::string PlainLine(int words) {
    static constexpr char kCodes[] = {3, 4, 5, 6, 16, 17, '\t', '~', '\x0c'};
    std::string line = OneIn(10) ? "-C-" : OneIn(10) ? (OneIn(2) ? "[X:date]" : "[X unclosed") : "";
    for (int i = 0; i < words; ++i) {
      if (OneIn(4)) line += kCodes[Between(0, std::size(kCodes) - 1)];
      line += Word() + " ";
    }
    return line;
  }

  // A stored screen image: cells with attributes given, carried over or written as numbers.
  std::string EscLine() {
    std::string line = "\x1b";
    for (int i = Between(0, 100); i > 0; --i) {
      if (OneIn(3)) line += std::string("\x1b") + Byte();
      if (OneIn(5)) line += std::string(2, '\0') + std::to_string(Between(0, 300));
      line += OneIn(6) ? '\t' : static_cast<char>(Between(0x20, 0xFE));
    }
    return line;
  }

  // A line of numeric codes: characters, lone 00h bytes and numbers.
  std::string NulLine() {
    std::string line(1, '\0');
    for (int i = Between(0, 80); i > 0; --i) {
      if (OneIn(4)) line += std::string(2, '\0') + std::to_string(Between(0, 999));
      if (OneIn(8)) line += '\0';
      line += static_cast<char>(Between(0x20, 0x7E));
    }
    return line;
  }

  // Bytes 127 to 254: phrase codes in a packed book, characters of their own otherwise or behind
  // the mark that keeps a packed line unpacked.
  std::string HighBytes(bool packed) {
    std::string line = packed && OneIn(3) ? "\x01" : "";
    for (int i = Between(0, 60); i > 0; --i) line += OneIn(2) ? static_cast<char>(Between(127, 254)) : 'e';
    return line;
  }

  std::mt19937 engine_;
};

// Runs of the reader on random books until `keys` bytes have been typed; each run must quit and
// keep every promise on the way.
void MonkeyAround(uint32_t seed, int keys) {
  Monkey monkey(seed);
  for (int run = 1; keys > 0; ++run) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(run));
    BookImage book = monkey.Book();
    const TerminalSize start{monkey.OneIn(4) ? 120 : 80, monkey.Between(24, 60)};
    const int colours = monkey.Between(0, 2) * 8;
    ScriptedTerminal terminal(start, colours, [&] { return monkey.Step(keys); });
    testing::RunReader(terminal, book);
    ASSERT_EQ(terminal.broken(), "") << "after " << terminal.steps() << " steps";
  }
}

class MonkeyTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MonkeyTest, TheReaderKeepsItsPromisesWhateverItIsSent) { MonkeyAround(GetParam(), 6000); }

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace quire
