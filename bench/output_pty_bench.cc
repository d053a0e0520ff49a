// The output commands over the largest book on a real terminal: a pseudo-terminal put in place of
// standard input and output, so that the keyboard looks for keys between lines as it does for a
// user. Against output_bench.cc's figures on a terminal that costs nothing, these show what the
// looks cost.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench/largest_book.h"
#include "book/book.h"
#include "book/line_decoder.h"
#include "console/console.h"
#include "console/tty_terminal.h"
#include "bench/output_runs.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {
namespace {

// Standard input and output on the slave side of a pseudo-terminal of 80 x 25 while it lives; what
// the reader writes there is read and dropped, and keys are typed on the master side.
class PtyInPlace {
 public:
  PtyInPlace() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    drain_ = std::thread([this] { Drain(); });
  }
  ~PtyInPlace() {
    dup2(saved_in_, STDIN_FILENO);
    dup2(saved_out_, STDOUT_FILENO);
    draining_ = false;
    drain_.join();
    for (const int fd : {saved_in_, saved_out_, slave_, master_}) close(fd);
  }
  PtyInPlace(const PtyInPlace&) = delete;
  PtyInPlace& operator=(const PtyInPlace&) = delete;

  void Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  }

 private:
  void Drain() {
    std::array<char, 65536> buffer{};
    while (draining_) {
      pollfd out{master_, POLLIN, 0};
      if (poll(&out, 1, 10) > 0 && read(master_, buffer.data(), buffer.size()) <= 0) return;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int saved_in_ = -1;
  int saved_out_ = -1;
  std::atomic<bool> draining_{true};
  std::thread drain_;
};

// The viewer's layers over the largest book on the pseudo-terminal, its first page drawn, with the
// margin of the guide so that every line is written with one.
struct PtyViewer {
  PtyInPlace pty;
  std::unique_ptr<TtyTerminal> terminal = OpenTerminal();
  BookImage image = LargestBook();
  Book book{image};
  LineDecoder decoder{book};
  Console console{*terminal};
  Desk desk{console, book, decoder};
  ViewState& view = desk.view();
  Renderer& renderer = desk.renderer();
  LineRange range;

  PtyViewer() {
    view.LineCount = book.LineCount();
    view.MarginString = "  ";
    renderer.SelectScheme(0);
    renderer.DrawStatusBars();
    renderer.DrawPage();
  }

  static std::unique_ptr<TtyTerminal> OpenTerminal() {
    setenv("TERM", "xterm-256color", 0);
    std::string error;
    std::unique_ptr<TtyTerminal> opened = TtyTerminal::Open(error);
    if (!opened) std::abort();
    return opened;
  }
};

void BM_SendTheLargestBookToAFileOnAPty(benchmark::State& state) {
  PtyViewer setup;
  SendTheLargestBookToAFile(state, setup, [&](const std::string& keys) { setup.pty.Type(keys); });
}
BENCHMARK(BM_SendTheLargestBookToAFileOnAPty)->Unit(benchmark::kMillisecond);

void BM_PrintTheLargestBookOnAPty(benchmark::State& state) {
  PtyViewer setup;
  PrintTheLargestBook(state, setup, [&](const std::string& keys) { setup.pty.Type(keys); });
}
BENCHMARK(BM_PrintTheLargestBookOnAPty)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quire
