// Taking a new terminal size: the screen grid gets the new row count and the next present sends
// the whole frame. The caller draws afresh.
#pragma once

#include "console/console.h"
#include "viewer/view_state.h"

namespace quire {

// The grid keeps at least the 24 rows every layout needs; a smaller terminal shows its top.
void ResizeScreen(Console& console, ViewState& view);

}  // namespace quire
