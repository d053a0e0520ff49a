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
#include "tests/support/random_book.h"
#include "tests/support/reader_script.h"

namespace quire {
namespace {

using testing::kReaderKeys;
using testing::ScriptedTerminal;
using testing::ScriptStep;

// The monkey's keys and sizes; its books come from RandomBooks.
class Monkey {
 public:
  explicit Monkey(uint32_t seed) : engine_(seed), books_(engine_) {}

  int Between(int low, int high) { return books_.Between(low, high); }
  bool OneIn(int n) { return books_.OneIn(n); }
  char Byte() { return books_.Byte(); }
  std::string Word() { return books_.Word(); }
  BookImage Book() { return books_.Book(); }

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

  std::mt19937 engine_;
  testing::RandomBooks books_;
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

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::Values(1u, 2u, 3u, 4u),
                         [](const auto& info) { return "seed_" + std::to_string(info.param); });

}  // namespace
}  // namespace quire
