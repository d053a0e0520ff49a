// Presenting the screen: a whole page from nothing (start-up, after a resize or a launched
// program) and the change a page down makes, with the bytes each frame sends.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/fresh_state.h"
#include "console/present.h"

namespace quire {
namespace {


// A page as the viewer draws it: title bar, text rows of varied words, status bar.
Frame Page(int first_line) {
  static constexpr const char* kWords[] = {"the", "reader", "shows", "a",     "page",     "of",  "text", "while",
                                           "every", "line", "moves", "up", "when", "scrolled", "down"};
  Frame frame(25);
  for (int x = 1; x <= kScreenColumns; ++x) {
    frame.at(x, 1) = {' ', 0x70};
    frame.at(x, 25) = {' ', 0x70};
  }
  for (int y = 2; y <= 24; ++y) {
    std::mt19937 engine(static_cast<uint32_t>(first_line + y));
    std::string text;
    while (text.size() < 70) text += std::string(kWords[engine() % std::size(kWords)]) + ' ';
    for (int x = 1; x <= kScreenColumns; ++x) {
      const size_t i = static_cast<size_t>(x - 1);
      frame.at(x, y) = {static_cast<uint8_t>(i < text.size() ? text[i] : ' '), 0x1F};
    }
  }
  const std::string status = " Line " + std::to_string(first_line) + "   " + std::to_string(first_line / 10) + "%";
  for (size_t i = 0; i < status.size(); ++i) frame.at(static_cast<int>(i) + 1, 25).ch = static_cast<uint8_t>(status[i]);
  return frame;
}

void Report(benchmark::State& state, size_t bytes) {
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_WholePage(benchmark::State& state) {
  const TerminalCaps caps = XtermCaps();
  FreshState fresh(caps);
  const Frame page = Page(1);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = RenderFrame(nullptr, page, {}, caps, fresh());
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  Report(state, bytes);
}
BENCHMARK(BM_WholePage);

void BM_PageDown(benchmark::State& state) {
  const TerminalCaps caps = XtermCaps();
  FreshState fresh(caps);
  const Frame last = Page(1);
  const Frame next = Page(24);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = RenderFrame(&last, next, {}, caps, fresh());
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  Report(state, bytes);
}
BENCHMARK(BM_PageDown);

// One line down: the text rows move up by a row and one new row comes in at the bottom.
void BM_ScrollOneLine(benchmark::State& state) {
  const TerminalCaps caps = XtermCaps();
  FreshState fresh(caps);
  const Frame last = Page(1);
  Frame next = last;
  const ScrollOp op{2, 24, 1};
  ApplyScroll(next, op, {' ', 0x1F});
  const Frame wanted = Page(2);
  for (int x = 1; x <= kScreenColumns; ++x) {
    next.at(x, 24) = wanted.at(x, 24);
    next.at(x, 25) = wanted.at(x, 25);
  }
  const ScrollOp ops[] = {op};
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = RenderFrame(&last, next, ops, caps, fresh());
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  Report(state, bytes);
}
BENCHMARK(BM_ScrollOneLine);

void BM_NothingChanged(benchmark::State& state) {
  const TerminalCaps caps = XtermCaps();
  FreshState fresh(caps);
  const Frame page = Page(1);
  for (auto _ : state) {
    std::string out = RenderFrame(&page, page, {}, caps, fresh());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_NothingChanged);

}  // namespace
}  // namespace quire
