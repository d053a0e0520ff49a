// Presenting the screen on a terminal, as a pure function from the frame the terminal shows to the
// one it should show. The bytes use the ECMA-48 / xterm subset that today's terminals share.
#pragma once

#include <span>
#include <string>

#include "console/frame.h"
#include "console/terminal_caps.h"

namespace quire {

// The bytes that turn a terminal showing `last` into one showing `next`. `last == nullptr` means
// the terminal's picture is unknown: the screen is cleared and the whole frame sent. `scrolls` are
// the row moves made between the two frames, in order; they are sent as scrolls of their region
// so that moved rows need not be sent again. Only changed cells are sent; the cursor ends at the
// frame's cursor, shown or hidden as the frame says. Returns "" when nothing changed.
//
// The terminal must be at least 80 columns wide and `next.rows` high; a frame of another height
// than `last`, or another meaning of attribute bit 7, is sent whole.
std::string RenderFrame(const Frame* last, const Frame& next, std::span<const ScrollOp> scrolls,
                        const TerminalCaps& caps);

}  // namespace quire
