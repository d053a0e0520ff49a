// What keys cost on the wire: the bytes a terminal is sent for each kind of move through a long
// text shaped like a manual page (4000 lines, 80 x 25, an xterm), as the whole reader sends them.
// QUIRE_BENCH_TEXT names a plain text file to use instead (one book line per line; the first
// 16800 lines, each cut to 250 characters).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/key_bytes.h"
#include "tests/support/man_text.h"

namespace quire {
namespace {

using testing::KeyBytesSession;

using testing::kDownKey, testing::kLeftKey, testing::kPgDnKey, testing::kRightKey;

std::vector<std::string> Text() {
  const char* path = std::getenv("QUIRE_BENCH_TEXT");
  if (path == nullptr) return testing::ManPageText(4000);
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; lines.size() < 16800 && std::getline(in, line);) {
    std::string ascii;
    for (const char c : line.substr(0, 250)) ascii += (static_cast<unsigned char>(c) < 0x80 && c >= 0x20) ? c : ' ';
    lines.push_back(ascii);
  }
  return lines;
}

KeyBytesSession Session() { return KeyBytesSession(testing::ManPageBook(Text()), XtermCaps()); }

void Report(benchmark::State& state, const char* name, double bytes) { state.counters[name] = bytes; }

void BM_BytesPerPageDown(benchmark::State& state) {
  double per_key = 0;
  for (auto _ : state) {
    KeyBytesSession s = Session();
    per_key = static_cast<double>(s.EachAlone(kPgDnKey, 150)) / 150;
  }
  Report(state, "bytes_per_key", per_key);
  Report(state, "bytes_per_new_line", per_key / 22);
}
BENCHMARK(BM_BytesPerPageDown)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BytesPerDown(benchmark::State& state) {
  double per_key = 0;
  for (auto _ : state) {
    KeyBytesSession s = Session();
    per_key = static_cast<double>(s.EachAlone(kDownKey, 500)) / 500;
  }
  Report(state, "bytes_per_key", per_key);
}
BENCHMARK(BM_BytesPerDown)->Iterations(1)->Unit(benchmark::kMillisecond);

// One column right, then back, on the first page and deeper in.
void BM_BytesPerOneColumnPan(benchmark::State& state) {
  double per_key = 0;
  for (auto _ : state) {
    KeyBytesSession s = Session();
    size_t bytes = 0;
    for (int page = 0; page < 10; ++page) {
      bytes += s.EachAlone(kRightKey, 4) + s.EachAlone(kLeftKey, 4);
      s.EachAlone(kPgDnKey, 7);
    }
    per_key = static_cast<double>(bytes) / 80;
  }
  Report(state, "bytes_per_key", per_key);
}
BENCHMARK(BM_BytesPerOneColumnPan)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Bytes500DownsAtOnce(benchmark::State& state) {
  double bytes = 0, frames = 0;
  for (auto _ : state) {
    KeyBytesSession s = Session();
    const size_t before = s.frames();
    bytes = static_cast<double>(s.AllAtOnce(kDownKey, 500));
    frames = static_cast<double>(s.frames() - before);
  }
  Report(state, "bytes", bytes);
  Report(state, "frames", frames);
}
BENCHMARK(BM_Bytes500DownsAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quire
