/*
 * Joins the screen, keyboard and line editor to one terminal, and hands it finished frames.
 */
#include "console/console.h"

#include <algorithm>

namespace quire {

// A count of 8 gives {true, false}, 256 gives both true, and 0 or less both false.
DisplayTraits TraitsFor(const Terminal& terminal) {
  const int colours = terminal.ColourCount();
  return {colours > 0, colours >= 16};
}

namespace {
// The row count is a byte in the reader's view state.
int UsableRows(const Terminal& terminal) { return std::clamp(terminal.Size().rows, 1, 255); }
}  // namespace

// Members are built in declaration order, so children_ and screen_ exist before keyboard_ takes
// them.
Console::Console(Terminal& terminal)
    : terminal_(terminal),
      screen_(UsableRows(terminal), TraitsFor(terminal)),
      keyboard_(terminal, screen_, &children_),
      line_editor_(keyboard_, screen_) {}

void Console::Present() { PresentScreen(terminal_, screen_); }

void Console::Delay(int milliseconds) {
  Present();
  terminal_.Sleep(milliseconds);
}

void PresentScreen(Terminal& terminal, Screen& screen) {
  // Passed along with the frame so that moved rows can be scrolled, not redrawn.
  const std::vector<ScrollOp> scrolls = screen.TakeScrolls();
  terminal.Present(screen.frame(), scrolls);
}

}  // namespace quire
