// The output commands over the largest book: the whole of it sent to a file, and printed to a
// printer stream (the null device, which takes every byte), each as the user runs it from the
// range question on.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench/largest_book_viewer.h"
#include "output/file_sender.h"
#include "output/printer.h"
#include "output/printer_channel.h"
#include "tests/support/temp_folder.h"

namespace quire {
namespace {

// The margin of the guide, so that every line is written with one.
struct OutputSetup : LargestBookViewer {
  OutputSetup() : LargestBookViewer("", "  ") {}
};

void BM_SendTheLargestBookToAFile(benchmark::State& state) {
  OutputSetup setup;
  FileSender sender(setup.desk, setup.book, setup.range);
  // The name is typed within the folder, so that it fits the field wherever TMPDIR puts it.
  const testing::TempFolder folder;
  const testing::InFolder in_folder(folder.path());
  const std::string name = "book.txt";
  for (auto _ : state) {
    state.PauseTiming();
    unlink(name.c_str());
    setup.terminal.Type("w" + name + "\r");
    state.ResumeTiming();
    sender.SendToFile();
  }
  state.counters["lines"] = benchmark::Counter(kLargestBookLines * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendTheLargestBookToAFile)->Unit(benchmark::kMillisecond);

// 0: Epson, 1: HP.
void BM_PrintTheLargestBook(benchmark::State& state) {
  OutputSetup setup;
  PrinterChannel channel("/dev/null", setup.console.children());
  Printer printer(setup.desk, setup.book, setup.range, channel);
  const std::string family = state.range(0) == 1 ? "h" : "e";
  for (auto _ : state) {
    setup.terminal.Type(family + "w\rnn");
    printer.PrintBook();
  }
  state.SetLabel(state.range(0) == 1 ? "HP" : "Epson");
  state.counters["lines"] = benchmark::Counter(kLargestBookLines * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintTheLargestBook)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quire
