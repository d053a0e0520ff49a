// The bodies of the output benchmarks, for any reader set-up over the largest book: T sends the
// whole book to a file, P prints it to the null device, each run from the range question on, the
// keys typed through `type` (a terminal in memory, or the far side of a pseudo-terminal).
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "bench/largest_book.h"
#include "output/file_sender.h"
#include "output/printer.h"
#include "output/printer_channel.h"
#include "tests/support/temp_folder.h"

namespace quire {

using TypeKeys = std::function<void(const std::string&)>;

inline void CountLines(benchmark::State& state) {
  state.counters["lines"] = benchmark::Counter(kLargestBookLines * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

template <typename Setup>
void SendTheLargestBookToAFile(benchmark::State& state, Setup& setup, const TypeKeys& type) {
  FileSender sender(setup.desk, setup.book, setup.range);
  // The name is typed within the folder, so that it fits the field wherever TMPDIR puts it.
  const testing::TempFolder folder;
  const testing::InFolder in_folder(folder.path());
  const std::string name = "book.txt";
  for (auto _ : state) {
    state.PauseTiming();
    unlink(name.c_str());
    type("w" + name + "\r");
    state.ResumeTiming();
    sender.SendToFile();
  }
  CountLines(state);
}

// state.range(0) 0: Epson, 1: HP.
template <typename Setup>
void PrintTheLargestBook(benchmark::State& state, Setup& setup, const TypeKeys& type) {
  PrinterChannel channel("/dev/null", setup.console.children());
  Printer printer(setup.desk, setup.book, setup.range, channel);
  const std::string family = state.range(0) == 1 ? "h" : "e";
  for (auto _ : state) {
    type(family + "w\rnn");
    printer.PrintBook();
  }
  state.SetLabel(state.range(0) == 1 ? "HP" : "Epson");
  CountLines(state);
}

}  // namespace quire
