// A whole reader driven by a script of key bursts and resizes on the in-memory terminal, with the
// promises the reader keeps whatever it is sent checked every time it waits for a key: the monkey
// test and the reader's fuzz targets share it. (Header only: the support library itself does not
// link the app.)
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/reader.h"
#include "console/memory_terminal.h"

namespace quire::testing {

// The furthest the reader pans: 185 is the last offset from which it pans on, by up to 8.
inline constexpr int kMaxColumnOffset = 193;

// Every key the reader acts on, in a form terminals send it, except Q: in the command loop, the
// section menu and the prompts (find, global or local, quit, the line editor's keys).
inline constexpr std::string_view kReaderKeys[] = {
    "\x1b[A",    "\x1b[B",    "\x1bOA",    "\x1bOB",     // Up, Down
    "\x1b[5~",   "\x1b[6~",   "\x1b[H",    "\x1b[F",     // PgUp, PgDn, Home, End
    "\x1b[1~",   "\x1b[4~",   "\x1b[C",    "\x1b[D",     // Home, End, Right, Left
    "\t",        "\x1b[Z",    "\x1b[1;5C", "\x1b[1;5D",  // Tab, Shift-Tab, Ctrl-Right, Ctrl-Left
    "\x1b[5;5~", "\x1b[6;5~", "\x1b[21~",  "\x1b[3~",    // Ctrl-PgUp, Ctrl-PgDn, F10, Del
    "\x1b[2~",   "\x1b[25~",  "\x1b[1;2P", "\x1b[1;3P",  // Ins, Shift-F3, Shift-F1, Alt-F1
    "\x1b[20;3~", "\x1b[21;5~", "\x1b" "c", "\x1b",      // Alt-F9, Ctrl-F10, Alt-C, Esc
    " ",         "\r",        "\x7f",      "f",          // Space, Enter, Backspace, Find
    "r",         "R",         "i",         "M",          // Repeat, Info, Menu
    "m",         "t",         "p",         "x",          // Menu, To file, Print, X
    "g",         "L",         "y",         "n",          // the prompts' answers
    "e",         "the",       "Z",         "}",          // text for the find
    "\x1bOP",    "?",                                    // F1 and ? for the help window
};

// Bursts that end the reader from any place it can wait in: an Esc leaves any prompt, window or
// menu, or opens the menu or the quit prompt from the page; a second one closes or opens it
// again; Y quits from the quit prompt and Q from the page or the menu.
inline constexpr std::string_view kQuitBursts[] = {"\x1b", "\x1b", "y", "q"};

// What the reader promises at every wait for a key: the view inside the book, the terminal showing
// the screen as it is, in the terminal's size (a smaller terminal shows the top of the 24 rows
// every layout needs). TopLine may be any line of the book, the last one too: a page down moves
// by a page less one line while the last line is not shown, so the last page may end in blank
// rows, and the menu and the find put a section's first line or a hit at the top. A prompt or a
// window keeps its screen until it is done; the loop redraws at the new size after it. "" when
// all holds.
inline std::string BrokenPromise(Reader& reader, const MemoryTerminal& terminal) {
  const ViewState& view = reader.view();
  const int lines = reader.book().LineCount();
  if (view.LineCount != lines) {
    return "the view has " + std::to_string(view.LineCount) + " lines, the book " + std::to_string(lines);
  }
  if (view.TopLine < 1 || view.TopLine > std::max(lines, 1)) {
    return "TopLine " + std::to_string(view.TopLine) + " is outside 1 to " + std::to_string(lines);
  }
  if (view.ColumnOffset > kMaxColumnOffset) return "ColumnOffset " + std::to_string(view.ColumnOffset);
  const Frame& shown = terminal.presented();
  if (!(shown == reader.screen().frame())) return "the terminal does not show the screen waited on";
  if (view.ScreenRows != shown.rows) {
    return "the view has " + std::to_string(view.ScreenRows) + " rows, the screen " +
           std::to_string(shown.rows);
  }
  const int rows = std::clamp(terminal.Size().rows, 24, 255);
  const bool in_prompt = shown.cursor_visible || reader.screen().PopupCount() > 0;
  if (shown.rows != rows && !in_prompt) {
    return "a frame of " + std::to_string(shown.rows) + " rows on a terminal of " +
           std::to_string(terminal.Size().rows);
  }
  return {};
}

// One step of a script: a burst of bytes, or a change of the terminal's size.
struct ScriptStep {
  std::string bytes;
  std::optional<TerminalSize> resize;
};

// A MemoryTerminal that types the next step of a script whenever the reader waits for a key and
// nothing is left, then the quit bursts; and that checks the reader's promises at every wait.
class ScriptedTerminal : public MemoryTerminal {
 public:
  using Script = std::function<std::optional<ScriptStep>()>;

  ScriptedTerminal(TerminalSize size, int colours, Script script)
      : MemoryTerminal(size, colours), script_(std::move(script)) {}

  void Watch(Reader* reader) { reader_ = reader; }
  // The first promise broken, "" while none is.
  const std::string& broken() const { return broken_; }
  // Steps of the script typed so far (the quit bursts not counted).
  int steps() const { return steps_; }

  InputWait WaitForInput(int timeout_ms) override {
    if (timeout_ms < 0 && !continuing()) {
      if (reader_ && broken_.empty()) broken_ = BrokenPromise(*reader_, *this);
      if (pending_input() == 0) TypeNext();
    }
    return MemoryTerminal::WaitForInput(timeout_ms);
  }

 private:
  void TypeNext() {
    while (!quitting_) {
      const std::optional<ScriptStep> step = script_();
      if (!step) break;
      ++steps_;
      if (step->resize) return ResizeTo(*step->resize);
      if (!step->bytes.empty()) return Type(step->bytes);
    }
    quitting_ = true;
    // Past the quit bursts nothing is typed: the terminal then reports a reader that did not quit.
    if (quit_at_ < std::size(kQuitBursts)) Type(kQuitBursts[quit_at_++]);
  }

  Script script_;
  Reader* reader_ = nullptr;
  std::string broken_;
  int steps_ = 0;
  bool quitting_ = false;
  size_t quit_at_ = 0;
};

// A whole run of the reader on `image`, from the start-up to the shutdown, as the program makes
// it; it returns once the reader has quit. The reader is sealed: random keys over a random book
// write no file, print nothing and run no program.
inline void RunReader(ScriptedTerminal& terminal, BookImage& image) {
  Reader reader(terminal, image, {.sealed = true});
  terminal.Watch(&reader);
  if (reader.Initialise({})) reader.Run();
  terminal.Watch(nullptr);
  reader.Shutdown();
}

}  // namespace quire::testing
