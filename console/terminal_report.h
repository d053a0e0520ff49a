// What a terminal sends among the keys that is no key: its answers to the queries it was sent.
// Each kind of answer is a type of its own, so that another (the answer to a DECRQSS, say) joins
// the variant without changing those there are.
#pragma once

#include <variant>

namespace quire {

// DEC private mode 2026: the terminal holds a frame back until the frame is complete.
inline constexpr int kSynchronizedOutputMode = 2026;
// xterm's "meta sends escape" and alternate scroll, which the reader sets while it runs and gives
// back as it found them.
inline constexpr int kMetaSendsEscapeMode = 1036;
inline constexpr int kAlternateScrollMode = 1007;

// DECRPM, the answer to DECRQM for a DEC private mode: CSI ? mode ; state $ y.
struct ModeReport {
  int mode = 0;
  // 0 the mode is not known, 1 set, 2 reset, 3 always set, 4 always reset.
  int state = 0;
  // The terminal knows the mode and it can be switched.
  bool Switchable() const { return state == 1 || state == 2; }
  bool operator==(const ModeReport&) const = default;
};

// The answer to DECRQSS for the cursor's style (DECSCUSR): DCS 1 $ r Ps SP q ST, with Ps the
// style the terminal's cursor has now (0 or 1 blinking block, 2 steady block, 3 and 4 underline,
// 5 and 6 bar).
struct CursorStyleReport {
  int style = 0;
  bool operator==(const CursorStyleReport&) const = default;
};

using TerminalReport = std::variant<ModeReport, CursorStyleReport>;

}  // namespace quire
