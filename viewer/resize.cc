/*
 * Gives the grid and the view the same row count, clamped to 24 to 255.
 */
#include "viewer/resize.h"

#include <algorithm>

namespace quire {

void ResizeScreen(Console& console, ViewState& view) {
  const int rows = std::clamp(console.terminal().Size().rows, 24, 255);
  console.screen().Resize(rows);
  view.ScreenRows = rows;
  console.terminal().Invalidate();
}

}  // namespace quire
