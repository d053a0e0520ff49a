// The find's scan over the largest book the format holds (bench/largest_book.h). A scan that
// finds nothing reads every line once.
//
// With QUIRE_FIND_BENCH_TEXT set to a path, the book's plain text is written there too (one line
// per line), so that the scan can be set beside other tools on the same text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/largest_book.h"
#include "bench/largest_book_viewer.h"
#include "bench/script_terminal.h"
#include "book/line_decoder.h"
#include "book/phrase_table.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "text/strings.h"
#include "search/finder.h"
#include "search/folded_lines.h"
#include "viewer/renderer.h"

namespace quire {
namespace {

void WritePlainText(LineDecoder& decoder) {
  const char* path = std::getenv("QUIRE_FIND_BENCH_TEXT");
  if (path == nullptr) return;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  DecoderState state;
  for (int line = 1; line <= decoder.book().LineCount(); ++line) {
    const PlainLine plain = decoder.BuildPlainLine(static_cast<uint16_t>(line), false, state);
    state = plain.state;
    std::fwrite(plain.text.data(), 1, plain.text.size(), file);
    std::fputc('\n', file);
  }
  std::fclose(file);
}

// A reader after one prompted find for `pattern` that found nothing: every repeat scans the
// whole book.
struct FindSetup : LargestBookViewer {
  Finder finder{desk, book, range};

  explicit FindSetup(const std::string& pattern) : LargestBookViewer(pattern + "\rg") {
    WritePlainText(decoder);
    finder.FindText(FindMode::Find);
  }
};

// Words with a letter that no phrase holds, and words of common letters only.
const char* const kPatterns[] = {"xylophone", "qz", "the zebra", "stone wall", "a red hat"};

void BM_FindNothingInTheLargestBook(benchmark::State& state) {
  FindSetup setup(kPatterns[state.range(0)]);
  if (setup.finder.ResumeLine() != 1 || setup.book.LineCount() != kLargestBookLines) {
    state.SkipWithError("the pattern was found, or the book is not the largest");
    return;
  }
  for (auto _ : state) setup.finder.FindText(FindMode::Repeat);
  state.SetLabel(kPatterns[state.range(0)]);
  state.counters["lines"] = benchmark::Counter(kLargestBookLines * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindNothingInTheLargestBook)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A reader over the largest book, its first page just drawn, that has not searched yet.
struct FreshReader : LargestBookViewer {
  Finder finder{desk, book, range};

  explicit FreshReader(std::string keys) : LargestBookViewer(std::move(keys)) {}
};

// The first find after start, key to message: the prompt's keys, the range question and a scan
// of the whole book that finds nothing.
void BM_FirstFindInTheLargestBook(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto reader = std::make_unique<FreshReader>("xylophone\rg");
    state.ResumeTiming();
    reader->finder.FindText(FindMode::Find);
    state.PauseTiming();
    if (reader->finder.ResumeLine() != 1) state.SkipWithError("the pattern was found");
    reader.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFindInTheLargestBook)->Unit(benchmark::kMicrosecond);

// The two halves of the scan: building the folded text in runs of 80 lines, and searching it.
void BM_FoldLines(benchmark::State& state) {
  BookImage image = LargestBook();
  Book book{image};
  LineDecoder decoder{book};
  FoldedLines folded{decoder};
  for (auto _ : state) {
    for (int line = 1; line <= kLargestBookLines; line += kProgressStep) {
      folded.Build(static_cast<uint16_t>(line), static_cast<uint16_t>(std::min(kLargestBookLines, line + kProgressStep - 1)));
      benchmark::DoNotOptimize(folded.Text().data());
    }
  }
}
BENCHMARK(BM_FoldLines)->Unit(benchmark::kMicrosecond);

void BM_SearchFoldedText(benchmark::State& state) {
  BookImage image = LargestBook();
  Book book{image};
  LineDecoder decoder{book};
  FoldedLines folded{decoder};
  std::vector<std::string> runs;
  for (int line = 1; line <= kLargestBookLines; line += kProgressStep) {
    folded.Build(static_cast<uint16_t>(line), static_cast<uint16_t>(std::min(kLargestBookLines, line + kProgressStep - 1)));
    runs.emplace_back(folded.Text());
  }
  const std::string pattern = UpperText(kPatterns[state.range(0)]);
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& run : runs) hits += PosOf(pattern, run) > 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetLabel(kPatterns[state.range(0)]);
}
BENCHMARK(BM_SearchFoldedText)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The same scan built line by line on the decoder's own text, for comparison.
void BM_LineByLineScan(benchmark::State& state) {
  BookImage image = LargestBook();
  Book book{image};
  LineDecoder decoder{book};
  const std::string pattern = "XYLOPHONE";
  for (auto _ : state) {
    int hits = 0;
    for (int line = 1; line <= kLargestBookLines; ++line) {
      hits += PosOf(pattern, UpperText(decoder.BuildPlainLine(static_cast<uint16_t>(line), false).text)) > 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_LineByLineScan)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quire
