// The console layer put together: the screen grid, the keyboard, the line editor, the terminal
// they are shown on and read from, and the programs the reader started that are collected when
// they end.
#pragma once

#include "console/child_collector.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace quire {

// How the terminal's colours map onto the PC's display adapters: none is the monochrome
// adapter, 8 a colour adapter without EGA or VGA, 16 or more an EGA or VGA.
DisplayTraits TraitsFor(const Terminal& terminal);

class Console {
 public:
  explicit Console(Terminal& terminal);

  Terminal& terminal() { return terminal_; }
  Screen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  LineEditor& line_editor() { return line_editor_; }
  ChildCollector& children() { return children_; }

  // Sends what changed on the screen to the terminal.
  void Present();
  // Presents, then waits; the delay of the console services.
  void Delay(int milliseconds);

 private:
  Terminal& terminal_;
  ChildCollector children_;
  Screen screen_;
  Keyboard keyboard_;
  LineEditor line_editor_;
};

// Presents `screen` on `terminal`, with the row moves made since the last time.
void PresentScreen(Terminal& terminal, Screen& screen);

}  // namespace quire
