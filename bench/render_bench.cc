// Drawing and presenting pages: the work of every keypress that redraws, and the bytes each one
// sends to the terminal.
#include <benchmark/benchmark.h>

#include <string>

#include "book/image_builder.h"
#include "book/line_decoder.h"
#include "console/memory_terminal.h"
#include "bench/fresh_state.h"
#include "console/present.h"
#include "console/screen.h"
#include "viewer/command_loop.h"
#include "viewer/renderer.h"
#include "viewer/section_menu.h"

namespace quire {
namespace {


// A book of ordinary prose with some emphasis and tabs, 2000 lines.
BookImage ProseBook() {
  ImageBuilder builder;
  builder.SetMarginWidth(2);
  builder.SetOutputOptions(3);
  const std::string words[] = {"the ", "reader ", "shows ", "\x06" "one\x05 ", "book ", "in ", "a ",
                               "terminal, ", "page ", "after ", "\tpage; ", "quietly ", "and ", "fast. "};
  for (int line = 1; line <= 2000; ++line) {
    std::string text;
    for (int w = line; text.size() < 70; w += 3) text += words[static_cast<size_t>(w) % std::size(words)];
    builder.AddLine(text);
  }
  return builder.Build().image;
}

struct Page {
  BookImage image = ProseBook();
  Book book{image};
  LineDecoder decoder{book};
  MemoryTerminal terminal{{80, 25}, 16};
  Console console{terminal};
  Desk desk{console, book, decoder};
  ViewState& view = desk.view();
  Renderer& renderer = desk.renderer();
  SectionMenu menu{desk, book};
  CommandHandlers handlers;
  CommandLoop loop{desk, book, menu, handlers};
  TerminalCaps caps = XtermCaps();
  FreshState fresh{caps};
  Frame shown;

  Page() {
    view.LineCount = book.LineCount();
    view.MarginString = "  ";
    renderer.SelectScheme(10);
    renderer.DrawStatusBars();
    renderer.DrawPage();
    console.screen().TakeScrolls();
    shown = console.screen().frame();
  }
  // Presents what changed since the last time, as the terminal writer would; returns the bytes.
  size_t Present() {
    const std::vector<ScrollOp> scrolls = console.screen().TakeScrolls();
    const std::string bytes = RenderFrame(&shown, console.screen().frame(), scrolls, caps, fresh());
    shown = console.screen().frame();
    return bytes.size();
  }
};

void BM_DrawFullPage(benchmark::State& state) {
  Page page;
  size_t bytes = 0;
  for (auto _ : state) {
    page.view.TopLine = page.view.TopLine == 1 ? 23 : 1;
    page.renderer.DrawPage();
    bytes = page.Present();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_page"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DrawFullPage);

void BM_FullFrameFromNothing(benchmark::State& state) {
  Page page;
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = RenderFrame(nullptr, page.console.screen().frame(), {}, page.caps, page.fresh()).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullFrameFromNothing);

// Two extended keys pressed by turns, each followed by the position refresh the loop does after
// every key; reports the bytes the last one sent.
void AlternateKeys(benchmark::State& state, uint8_t first, uint8_t second, const char* counter) {
  Page page;
  size_t bytes = 0;
  bool turn = true;
  for (auto _ : state) {
    page.loop.Execute(turn ? first : second, true);
    page.renderer.ShowPosition();
    turn = !turn;
    bytes = page.Present();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters[counter] = static_cast<double>(bytes);
}

// Down and Up: one row scrolled in each time.
void BM_LoopScrollOneLine(benchmark::State& state) { AlternateKeys(state, 0x50, 0x48, "bytes_per_scroll"); }
BENCHMARK(BM_LoopScrollOneLine);

// PgDn and PgUp: the whole text area drawn anew each time.
void BM_LoopPageMove(benchmark::State& state) { AlternateKeys(state, 0x51, 0x49, "bytes_per_page_move"); }
BENCHMARK(BM_LoopPageMove);

}  // namespace
}  // namespace quire
