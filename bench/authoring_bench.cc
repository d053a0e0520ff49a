// The binder's readings and its packing. Each reading runs on inputs of growing size, among them
// the shapes that make a parser slow (runs of emphasis marks, open brackets, backticks, nesting
// deeper than anything shows, a table of many columns); the fitted complexity must stay linear,
// since no input may take a time that grows faster than itself. Packing: the fewest bytes
// against the longest match, on the guide's lines. Binding end to end (reading, compiling, packing
// where the book needs it, the figures): a manual page of growing size stored unpacked and packed,
// the bash manual page as man formats it, and Markdown up to 200 KB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bind/book_compiler.h"
#include "bind/line_packer.h"
#include "bind/man_reader.h"
#include "bind/markdown_reader.h"
#include "bind/source_binding.h"
#include "bind/source_parser.h"
#include "bind/text_reader.h"
#include "tests/support/man_text.h"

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

// --- Binding end to end: reading, compiling (packing as the book needs) and the figures, as
// quire-bind does it short of the files.

// A text as man formats a page for an 80-column pager, of about `size` bytes: the header and the
// footer, headings (one in 16 a section's, at the left edge, the others a subsection's, indented
// by 3) and option names overstruck in bold, option arguments underlined.
std::string ManPageOfSize(size_t size) {
  const auto bold = [](std::string_view s) {
    std::string out;
    for (const char c : s) out += c == ' ' ? std::string(1, c) : std::string{c, '\b', c};
    return out;
  };
  const auto underlined = [](std::string_view s) {
    std::string out;
    for (const char c : s) out += std::string{'_', '\b', c};
    return out;
  };
  std::string text = "BENCH(1)                    General Commands Manual                   BENCH(1)\n\n";
  int headings = 0;
  for (const std::string& line : testing::ManPageText(static_cast<int>(size / 30) + 10)) {
    if (!line.empty() && line[0] != ' ') {
      text += (headings++ % 16 == 0 ? "" : "   ") + bold(line);
    } else if (line.starts_with("       -") && line.size() > 10) {
      text += "       " + bold(line.substr(7, 2)) + " " + underlined(line.substr(10));
    } else {
      text += line;
    }
    text += '\n';
    if (text.size() >= size) break;
  }
  return text + "\nBench 1.0                         2026-01-01                          BENCH(1)\n";
}

// Markdown of about `size` bytes: chapters of some 5 KB, each a section with prose, emphasis, code,
// links, lists, a code block, a table and a quote.
std::string MarkdownOfSize(size_t size) {
  std::string text = "# A Long Document\n\nThe opening, before the first section.\n\n";
  for (int n = 1; text.size() < size; ++n) {
    const std::string number = std::to_string(n);
    text += "## Chapter " + number + "\n\n";
    for (int p = 0; p < 14; ++p) {
      text += "Words of a paragraph that *wraps* at the **margin** of the screen, with `code " + number +
              "` and [a link](http://example.org/" + number + ") in it, and more words to make the " +
              "paragraph as long as one in a manual is, running on over four or five lines of the " +
              "screen before it ends with a full stop.\n\n";
    }
    text += "### Lists of " + number + "\n\n- an item\n- an item with **bold** words\n  - a nested item\n"
            "1. first\n2. second\n\n";
    text += "```\ncode block line " + number + "\n\tindented by a tab\n```\n\n";
    text += "| Name | Value |\n|------|------:|\n| alpha | " + number + " |\n| beta | 2 |\n\n";
    text += "> A quoted line of chapter " + number + ".\n\n";
  }
  return text;
}

// The bash manual page as man formats it for an 80-column pager (QUIRE_BENCH_MAN_PAGE names
// another file), or nothing where man cannot give it.
const std::string& TheBashPage() {
  static const std::string text = [] {
    std::string bytes;
    const char* path = std::getenv("QUIRE_BENCH_MAN_PAGE");
    std::FILE* in = path != nullptr
                        ? std::fopen(path, "rb")
                        : ::popen("MANWIDTH=80 MAN_KEEP_FORMATTING=1 man -P cat bash 2>/dev/null", "r");
    if (in == nullptr) return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    if (path != nullptr) {
      std::fclose(in);
    } else {
      ::pclose(in);
    }
    return bytes;
  }();
  return text;
}

// What quire-bind does with a source short of reading and writing files.
bool BindInMemory(std::string_view text, SourceFormat format, bool packed, std::string& fault) {
  HeaderOverrides overrides;
  if (packed && !overrides.Add("packed=yes", fault)) return false;
  BindRequest request;
  request.format = format;
  request.overrides = &overrides;
  request.date = "2026-01-01";
  const SourceText source{"bench", text};
  const BoundBook bound = BindSources(std::span(&source, 1), request);
  if (!bound.ok) {
    fault = bound.fault ? FormatDiagnostic("bench", bound.fault->diagnostic) : "no book";
    return false;
  }
  benchmark::DoNotOptimize(FormatFigures(bound.figures));
  return true;
}

void Bind(benchmark::State& state, const std::string& text, SourceFormat format, bool packed) {
  std::string fault;
  for (auto _ : state) {
    if (!BindInMemory(text, format, packed, fault)) {
      state.SkipWithError(fault.c_str());
      break;
    }
  }
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Range: the size of the page. Stored unpacked, a page of 256 KB still fits; packed, one as large
// as the bash page (466 KB, BM_BindTheBashPage).
void BM_BindManPage(benchmark::State& state) {
  Bind(state, ManPageOfSize(static_cast<size_t>(state.range(0))), SourceFormat::kMan, false);
}
BENCHMARK(BM_BindManPage)
    ->RangeMultiplier(2)
    ->Range(16 << 10, 256 << 10)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_BindManPagePacked(benchmark::State& state) {
  Bind(state, ManPageOfSize(static_cast<size_t>(state.range(0))), SourceFormat::kMan, true);
}
BENCHMARK(BM_BindManPagePacked)
    ->Arg(58 << 10)
    ->Arg(116 << 10)
    ->Arg(233 << 10)
    ->Arg(466 << 10)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Range: the size of the file; 200 KB is the size the target is set for.
void BM_BindMarkdown(benchmark::State& state) {
  Bind(state, MarkdownOfSize(static_cast<size_t>(state.range(0))), SourceFormat::kMarkdown, false);
}
BENCHMARK(BM_BindMarkdown)
    ->Arg(25 << 10)
    ->Arg(50 << 10)
    ->Arg(100 << 10)
    ->Arg(200 << 10)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The bash page, which fits only packed and is packed to fit; and, for the part of its time that
// is not packing, its reading alone.
void BM_BindTheBashPage(benchmark::State& state) {
  if (TheBashPage().empty()) {
    state.SkipWithError("no bash manual page (man -P cat bash gave nothing; see QUIRE_BENCH_MAN_PAGE)");
    return;
  }
  Bind(state, TheBashPage(), SourceFormat::kMan, false);
}
BENCHMARK(BM_BindTheBashPage)->Unit(benchmark::kMillisecond);

void BM_ReadTheBashPage(benchmark::State& state) {
  if (TheBashPage().empty()) {
    state.SkipWithError("no bash manual page (man -P cat bash gave nothing; see QUIRE_BENCH_MAN_PAGE)");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadManPage(TheBashPage(), {}));
}
BENCHMARK(BM_ReadTheBashPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quire
