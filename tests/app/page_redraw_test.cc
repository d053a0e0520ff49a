// However the reader reached a page — a line up or down, a page move, a pan, a new colour scheme,
// a window or the menu closed, a change of size — the screen shows what drawing that page whole
// shows, and so does a terminal fed the bytes the writer sent for it. Random keys over random
// books, on the capabilities of every terminal type the tests know, 80 and 120 columns wide.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "app/reader.h"
#include "console/memory_terminal.h"
#include "console/terminal_caps.h"
#include "tests/console/present_checks.h"
#include "tests/support/ansi_interpreter.h"
#include "tests/support/random_book.h"

namespace quire {
namespace {

using testing::AnsiInterpreter;
using testing::ColourMode;

// Keys after which the reader is back in its command loop.
constexpr std::string_view kPageKeys[] = {
    "\x1b[A",    "\x1b[B",    "\x1b[5~",    "\x1b[6~",    "\x1b[H", "\x1b[F",  // Up Down PgUp PgDn Home End
    "\x1b[C",    "\x1b[D",    "\t",         "\x1b[Z",                          // Right Left Tab Shift-Tab
    "\x1b[1;5C", "\x1b[1;5D", "\x1b[5;5~",  "\x1b[6;5~",  " ",      "\x1b" "c",  // ... Space Alt-C
};

// The cells of the page the view shows, drawn whole on a screen of its own.
Frame WholeRedraw(Reader& reader) {
  Screen screen(reader.view().ScreenRows);
  LineDecoder decoder(reader.book());
  ViewState view = reader.view();
  Renderer renderer(screen, reader.book(), decoder, view);
  renderer.DrawStatusBars();
  renderer.DrawPage();
  return screen.frame();
}

::testing::AssertionResult SameCells(const Frame& shown, const Frame& whole) {
  if (shown.rows != whole.rows) return ::testing::AssertionFailure() << shown.rows << " rows, not " << whole.rows;
  for (int y = 1; y <= shown.rows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      if (shown.at(x, y) != whole.at(x, y)) {
        return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") shows " << int{shown.at(x, y).ch}
                                             << " in " << int{shown.at(x, y).attr} << ", the whole page "
                                             << int{whole.at(x, y).ch} << " in " << int{whole.at(x, y).attr};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// An in-memory terminal that types one key at every wait, and at every wait on the page compares
// the screen with the whole page, and what an interpreter made of the bytes with the screen.
class RedrawCheckingTerminal : public MemoryTerminal {
 public:
  RedrawCheckingTerminal(TerminalSize size, const TerminalCaps& caps, uint32_t seed, int keys)
      : MemoryTerminal(size, caps.colours), caps_(caps), engine_(seed), keys_left_(keys) {
    RenderWith(caps);
  }

  void Watch(Reader* reader) { reader_ = reader; }
  const std::string& broken() const { return broken_; }

  void Present(const Frame& frame, std::span<const ScrollOp> scrolls) override {
    MemoryTerminal::Present(frame, scrolls);
    if (!interpreter_ || invalidations() != invalidations_seen_) StartInterpreter();
    interpreter_->Feed(std::string_view(written()).substr(fed_));
    fed_ = written().size();
  }

  InputWait WaitForInput(int timeout_ms) override {
    if (timeout_ms < 0 && pending_input() == 0) {
      if (reader_ && broken_.empty() && on_page_) Check();
      TypeNext();
    }
    return MemoryTerminal::WaitForInput(timeout_ms);
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

  // A terminal left in some state by whatever ran before: the whole frame must not rely on a
  // clean one.
  void StartInterpreter() {
    invalidations_seen_ = invalidations();
    interpreter_ = std::make_unique<AnsiInterpreter>(Size().columns, Size().rows, caps_.back_colour_erase);
    interpreter_->Feed("left by another program\r\n\x1b[44;1m");
    if (caps_.scroll_region) interpreter_->Feed("\x1b[3;9r");
  }

  void Check() {
    const Frame& shown = presented();
    if (::testing::AssertionResult same = SameCells(shown, WholeRedraw(*reader_)); !same) {
      broken_ = std::string("after ") + last_step_ + ": " + same.message();
      return;
    }
    const ColourMode mode{caps_.colours, shown.bright_backgrounds};
    if (::testing::AssertionResult shows = present_checks::Shows(*interpreter_, shown, mode); !shows) {
      broken_ = std::string("the terminal, after ") + last_step_ + ": " + shows.message();
    }
  }

  void TypeNext() {
    if (keys_left_-- <= 0) {
      // Out of the info window or the menu first, then away.
      Type(on_page_ ? "q" : "\r");
      on_page_ = true;
      return;
    }
    if (!on_page_) {  // a key closes the window; Enter in the menu goes to the chosen section
      Type(opened_ == 'i' ? "x" : Between(0, 1) == 0 ? "\r" : "\x1b");
      last_step_ = opened_ == 'i' ? "closing the info window" : "leaving the menu";
      on_page_ = true;
      return;
    }
    const int kind = Between(0, 99);
    if (kind < 85) {
      const std::string_view key = kPageKeys[Between(0, std::size(kPageKeys) - 1)];
      Type(key);
      last_step_ = "key " + Printable(key);
    } else if (kind < 91) {
      Type("i");
      opened_ = 'i';
      on_page_ = false;
    } else if (kind < 96 && reader_->book().image().MenuCount() >= 2) {
      Type("m");
      opened_ = 'm';
      on_page_ = false;
    } else {
      const TerminalSize size{Between(0, 1) == 0 ? 80 : 120, Between(24, 40)};
      ResizeTo(size);
      last_step_ = "a resize to " + std::to_string(size.columns) + " x " + std::to_string(size.rows);
    }
  }

  static std::string Printable(std::string_view key) {
    std::string text;
    for (const char c : key) text += c == '\x1b' ? std::string("ESC") : std::string(1, c);
    return text;
  }

  TerminalCaps caps_;
  std::mt19937 engine_;
  int keys_left_;
  Reader* reader_ = nullptr;
  std::unique_ptr<AnsiInterpreter> interpreter_;
  int invalidations_seen_ = -1;
  size_t fed_ = 0;
  bool on_page_ = true;
  char opened_ = 0;
  std::string last_step_ = "the start";
  std::string broken_;
};

struct TerminalType {
  const char* term;
  int columns;
};

void PrintTo(const TerminalType& t, std::ostream* os) { *os << t.term << " at " << t.columns << " columns"; }

class PageRedrawTest : public ::testing::TestWithParam<TerminalType> {};

TEST_P(PageRedrawTest, EveryWayToAPageShowsThePageDrawnWhole) {
  const TerminalType& type = GetParam();
  const TerminalCaps caps = CapsFromTerminfo(type.term, true, false);
  std::mt19937 engine(static_cast<uint32_t>(type.columns) * 31u + static_cast<uint32_t>(caps.colours));
  testing::RandomBooks books(engine);
  for (int run = 1; run <= 6; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    BookImage image = books.Book();
    RedrawCheckingTerminal terminal({type.columns, books.Between(24, 40)}, caps, engine(), 250);
    Reader reader(terminal, image, {.sealed = true});
    terminal.Watch(&reader);
    // A book with sections opens on its menu: Esc leaves it for the first page.
    if (image.MenuCount() >= 2) terminal.Type("\x1b");
    if (reader.Initialise({})) reader.Run();
    terminal.Watch(nullptr);
    reader.Shutdown();
    ASSERT_EQ(terminal.broken(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PageRedrawTest,
                         ::testing::Values(TerminalType{"xterm-256color", 80}, TerminalType{"xterm-256color", 120},
                                           TerminalType{"xterm", 80}, TerminalType{"xterm", 120},
                                           TerminalType{"screen", 80}, TerminalType{"screen", 120},
                                           TerminalType{"tmux-256color", 80}, TerminalType{"tmux-256color", 120},
                                           TerminalType{"linux", 80}, TerminalType{"linux", 120},
                                           TerminalType{"vt100", 80}, TerminalType{"vt100", 120},
                                           TerminalType{"ansi", 80}, TerminalType{"ansi", 120}),
                         [](const auto& info) {
                           std::string name = info.param.term;
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name + "_" + std::to_string(info.param.columns) + "_columns";
                         });

}  // namespace
}  // namespace quire
