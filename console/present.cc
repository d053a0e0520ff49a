/*
 * Hands each frame to a FrameWriter working on the caller's state, or on a temporary one.
 */
#include "console/present.h"

#include "console/frame_writer.h"
#include "console/look_tables.h"

namespace quire {

std::string RenderFrame(const Frame* last, const Frame& next, std::span<const ScrollOp> scrolls,
                        const TerminalCaps& caps, WriterState& state) {
  // Built only once per state: later calls keep these tables even if they pass other caps.
  if (!state.tables) state.tables = std::make_shared<const LookTables>(caps);
  FrameWriter writer(next, caps, *state.tables, state);
  return writer.Render(last, scrolls);
}

std::string RenderFrame(const Frame* last, const Frame& next, std::span<const ScrollOp> scrolls,
                        const TerminalCaps& caps) {
  // Pen, position and size start unknown, and nothing is kept for the next call.
  WriterState state;
  state.cursor_style_set = last != nullptr;  // a terminal showing the reader's frame has its cursor
  return RenderFrame(last, next, scrolls, caps, state);
}

}  // namespace quire
