// The bytes that take a real terminal into the reader's modes and give it back as it was found.
// Modes the reader sets only while it runs ("meta sends escape", alternate scroll) are saved by
// the terminal itself (XTSAVE, CSI ? n s) before they are set and restored from there (XTRESTORE,
// CSI ? n r); where the terminal also said at the start how it had them (DECRQM), that state is
// set again explicitly, for the terminals that answer the question but keep no saved modes. The
// cursor's style is given back only when the reader changed it: the style the terminal reported
// at the start (DECRQSS), else terminfo's Se, else DECSCUSR 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/terminal_caps.h"
#include "console/terminal_report.h"

namespace quire {

// What the terminal told the reader about itself, and what the reader changed since it last gave
// the terminal back.
struct FoundModes {
  // DECRPM states (1 set, 2 reset; anything else: not known) of the modes the reader sets.
  int meta_sends_escape = 0;
  int alternate_scroll = 0;
  std::optional<int> cursor_style;  // the DECRQSS answer
  bool cursor_style_changed = false;

  // Takes an answer in; false when it is none of these.
  bool Take(const TerminalReport& report);
};

// What the first take sends: the start bytes with the questions about the modes the reader is
// about to set asked before it sets them, and the cursor's style asked, where the terminal reads
// questions without showing them.
std::string FirstStartBytes(const TerminalCaps& caps);
// What every take after a hand-over or a stop sends: the input modes a program may have left on
// switched off, the alternate screen, the keypad's application mode, "meta sends escape" and
// alternate scroll in the xterm family (each saved first), and the cursor hidden.
std::string StartBytes(const TerminalCaps& caps);
// What every end and every hand-over sends: what Open and any frame may have left switched on,
// and what a program the reader ran may have, switched off; the saved modes restored.
std::string RestoreBytes(const TerminalCaps& caps, const FoundModes& found);

}  // namespace quire
