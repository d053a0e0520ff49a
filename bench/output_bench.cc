// The output commands over the largest book: the whole of it sent to a file, and printed to a
// printer stream (the null device, which takes every byte), each as the user runs it from the
// range question on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/largest_book_viewer.h"
#include "bench/output_runs.h"

namespace quire {
namespace {

// The margin of the guide, so that every line is written with one.
struct OutputSetup : LargestBookViewer {
  OutputSetup() : LargestBookViewer("", "  ") {}
};

void BM_SendTheLargestBookToAFile(benchmark::State& state) {
  OutputSetup setup;
  SendTheLargestBookToAFile(state, setup, [&](const std::string& keys) { setup.terminal.Type(keys); });
}
BENCHMARK(BM_SendTheLargestBookToAFile)->Unit(benchmark::kMillisecond);

void BM_PrintTheLargestBook(benchmark::State& state) {
  OutputSetup setup;
  PrintTheLargestBook(state, setup, [&](const std::string& keys) { setup.terminal.Type(keys); });
}
BENCHMARK(BM_PrintTheLargestBook)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quire
