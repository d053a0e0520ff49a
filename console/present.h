// Presenting the screen on a terminal, as a pure function from the frame the terminal shows to the
// one it should show. The bytes use the ECMA-48 / xterm subset that today's terminals share, and
// only the functions TerminalCaps says the terminal has.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "console/frame.h"
#include "console/rendition.h"
#include "console/terminal_caps.h"

namespace quire {

class LookTables;

// What the bytes sent so far leave the terminal in, beyond its picture: kept from one frame to
// the next, so that a frame need not set up again what the last one left.
struct WriterState {
  std::optional<Rendition> pen;  // nothing: not known
  int cursor_x = 0;              // 0: not known
  int cursor_y = 0;
  // The scroll region's rows; 0 while not known. A bottom of -1 is the terminal's last row.
  int region_top = 0;
  int region_bottom = 0;
  // The terminal's size, 0 while not known. Only a terminal known to be exactly 80 columns wide
  // gets erases that reach its right edge in a colour; a wider one keeps its default colours
  // beyond the frame.
  int columns = 0;
  int rows = 0;
  // The reader's cursor style (DECSCUSR, the PC's underline) has been sent: it is sent with the
  // first frame that shows the cursor, never before, so a terminal whose cursor the reader never
  // shows keeps its own.
  bool cursor_style_set = false;
  // How cells look on the terminal, worked out at the first frame; a state serves one terminal.
  std::shared_ptr<const LookTables> tables;
};

// The bytes that turn a terminal showing `last` into one showing `next`. `last == nullptr` means
// the terminal's picture is unknown: the screen is cleared and the whole frame sent. `scrolls` are
// the row moves made between the two frames, in order; they are sent as scrolls of their region
// where that saves bytes, and so are other rows found to have moved. Only changed cells are
// sent; the cursor ends at the frame's cursor, shown or hidden as the frame says. Returns "" when
// nothing changed. `state` is what the terminal was left in, and is updated.
//
// The terminal must be at least 80 columns wide and `next.rows` high; a frame of another height
// than `last`, or another meaning of attribute bit 7, is sent whole.
std::string RenderFrame(const Frame* last, const Frame& next, std::span<const ScrollOp> scrolls,
                        const TerminalCaps& caps, WriterState& state);

// The same for a terminal whose state is not known beyond `last`'s cursor.
std::string RenderFrame(const Frame* last, const Frame& next, std::span<const ScrollOp> scrolls,
                        const TerminalCaps& caps);

}  // namespace quire
