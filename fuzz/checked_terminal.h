// The in-memory terminal of the reader's fuzz targets: it types a script (tests/support/
// reader_script.h), checks the reader's promises at every wait, and, given a terminal type, turns
// every frame into the bytes that terminal would be sent and checks them on the tests' ANSI
// interpreter: what the terminal shows must be the frame, exactly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal_caps.h"
#include "fuzz/fuzz_input.h"
#include "tests/console/present_checks.h"
#include "tests/support/ansi_interpreter.h"
#include "tests/support/reader_script.h"

namespace quire::fuzz {

inline constexpr const char* kTerminalTypes[] = {"xterm-256color", "xterm", "screen", "linux",
                                                 "vt100",          "ansi",  "no-such-terminal-anywhere"};
inline constexpr int kTerminalTypeCount = sizeof kTerminalTypes / sizeof kTerminalTypes[0];

// terminfo is read once per terminal type, not once per input.
inline const TerminalCaps& CapsOf(int type) {
  static const std::vector<TerminalCaps> kCaps = [] {
    std::vector<TerminalCaps> caps;
    for (const char* term : kTerminalTypes) caps.push_back(CapsFromTerminfo(term, true, false));
    return caps;
  }();
  return kCaps[static_cast<size_t>(type)];
}

class CheckedTerminal : public testing::ScriptedTerminal {
 public:
  // Without `caps` the frames are kept but not turned into bytes.
  CheckedTerminal(TerminalSize size, int colours, Script script, std::optional<TerminalCaps> caps)
      : ScriptedTerminal(size, colours, std::move(script)), caps_(std::move(caps)) {
    if (caps_) RenderWith(*caps_);
  }

  void Present(const Frame& frame, std::span<const ScrollOp> scrolls) override {
    const size_t before = written().size();
    ScriptedTerminal::Present(frame, scrolls);
    if (!caps_) return;
    // A terminal smaller than the frame is promised nothing: as the real terminal does, the next
    // frame that fits is sent whole.
    if (Size().columns < kScreenColumns || Size().rows < frame.rows) {
      Invalidate();
      return;
    }
    // A terminal that grew while a prompt kept the frame is taller than the frame.
    if (!shown_) {
      const int rows = std::max(Size().rows, frame.rows);
      shown_ = std::make_unique<testing::AnsiInterpreter>(kScreenColumns, rows, caps_->back_colour_erase);
    }
    shown_->Feed(std::string_view(written()).substr(before));
    const ::testing::AssertionResult shows =
        present_checks::Shows(*shown_, frame, {caps_->colours, frame.bright_backgrounds});
    if (!shows) {
      std::fprintf(stderr, "the terminal shows another frame: %s\n", shows.message());
      std::abort();
    }
  }

  void Invalidate() override {
    ScriptedTerminal::Invalidate();
    shown_.reset();
  }

 private:
  std::optional<TerminalCaps> caps_;
  std::unique_ptr<testing::AnsiInterpreter> shown_;  // the terminal, from the first whole frame on
};

// The reader on `image` until it quits; a promise it breaks on the way is a crash.
inline void RunCheckedReader(CheckedTerminal& terminal, BookImage& image) {
  testing::RunReader(terminal, image);
  Require(terminal.broken().empty(), terminal.broken());
}

}  // namespace quire::fuzz
