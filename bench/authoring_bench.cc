// The binder's readings and its packing. Each reading runs on inputs of growing size, among them
// the shapes that make a parser slow (runs of emphasis marks, open brackets, backticks, nesting
// deeper than anything shows, a table of many columns); the fitted complexity must stay linear,
// since no input may take a time that grows faster than itself. Packing: the fewest bytes
// against the longest match, on the guide's lines.
#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bind/line_packer.h"
#include "bind/man_reader.h"
#include "bind/markdown_reader.h"
#include "bind/source_parser.h"
#include "bind/text_reader.h"

namespace quire {
namespace {

// `unit` repeated to about `size` bytes.
std::string Repeated(const std::string& unit, size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  return text;
}

struct Shape {
  const char* name;
  std::function<std::string(size_t)> text;  // of about the size given
};

const std::vector<Shape>& MarkdownShapes() {
  static const std::vector<Shape> shapes = {
      {"Prose",
       [](size_t n) {
         return Repeated("Words of a paragraph that *wraps* at the **margin** of the screen.\n\n", n);
       }},
      {"UnclosedEmphasis", [](size_t n) { return Repeated("*a **b ", n); }},
      {"UnclosedLinks", [](size_t n) { return Repeated("[a](", n); }},
      {"ARunOfBackticks", [](size_t n) { return Repeated("`", n / 2) + "x"; }},
      {"DeepQuotes", [](size_t n) { return Repeated(">", n) + " deep\n"; }},
      {"DeepLists", [](size_t n) { return Repeated("- ", n / 4) + "x\n"; }},
      {"TableRows",
       [](size_t n) { return "| a | b | c |\n|---|---|---|\n" + Repeated("| 1 | 2 | 3 |\n", n); }},
      {"OneLongWord", [](size_t n) { return Repeated("x", n) + "\n"; }},
  };
  return shapes;
}

void ReadMarkdownOfShape(benchmark::State& state, const Shape& shape) {
  const std::string text = shape.text(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadMarkdown(text, {}));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// One family for each shape, so that each gets a complexity of its own.
const bool kMarkdownRegistered = [] {
  for (const Shape& shape : MarkdownShapes()) {
    benchmark::RegisterBenchmark((std::string("BM_ReadMarkdown/") + shape.name).c_str(), ReadMarkdownOfShape,
                                 shape)
        ->RangeMultiplier(4)
        ->Range(1 << 16, 1 << 22)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// A man page's lines, all overstruck, and plain text of long lines.
void BM_ReadManPage(benchmark::State& state) {
  const std::string text = Repeated("       b\bbo\bol\bld\bd and _\bu_\bn_\bd_\be_\br text\n",
                                    static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadManPage(text, {}));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadManPage)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 22)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_ReadPlainText(benchmark::State& state) {
  const std::string text = Repeated(std::string(1000, 'x') + "\n", static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadPlainText(text, {}));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadPlainText)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 22)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

std::vector<std::string> GuideLines() {
  std::ifstream file(QUIRE_GUIDE_SOURCE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::vector<std::string> lines;
  for (const SourceLine& line : ParseBookSource(text.str()).book.lines) lines.push_back(line.bytes);
  return lines;
}

// Range: 0 the fewest bytes, 1 the longest match.
void BM_PackTheGuide(benchmark::State& state) {
  const std::vector<std::string> lines = GuideLines();
  const LinePacker packer;
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& line : lines)
      bytes += (state.range(0) == 0 ? packer.Pack(line) : packer.PackGreedily(line)).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["packed_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PackTheGuide)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quire
