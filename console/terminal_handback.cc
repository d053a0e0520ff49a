#include "console/terminal_handback.h"

#include <variant>

namespace quire {
namespace {

// Input modes that a program the reader ran may have left on, which would send the reader mouse
// reports (X10, normal, highlight, button and any-motion tracking, and their UTF-8, SGR, urxvt and
// pixel forms), pasted text between markers, or focus events. Switched off at every take and at
// every end.
constexpr std::string_view kForeignInputModesOff =
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1016l"
    "\x1b[?2004l\x1b[?1004l";
// Cursor keys in their normal form (DECCKM reset), before the keypad string: a program may have
// left them in the application form, which the reader's own keypad mode may not switch. At the
// end it is left out where the keypad string resets the mode itself (xterm's rmkx).
constexpr std::string_view kCursorKeysNormal = "\x1b[?1l";
// DECRQSS for the cursor's style; the answer comes among the keys.
constexpr std::string_view kAskCursorStyle = "\x1bP$q q\x1b\\";
// The last resort for a cursor whose style the terminal did not tell: its default.
constexpr std::string_view kDefaultCursorStyle = "\x1b[0 q";

std::string PrivateMode(int mode, char final) { return "\x1b[?" + std::to_string(mode) + final; }

// Saves a mode, asks how it is (on the first take only) and sets it.
void SaveAndSet(int mode, bool ask, std::string& bytes) {
  bytes += PrivateMode(mode, 's');
  if (ask) bytes += PrivateMode(mode, '$') + 'p';
  bytes += PrivateMode(mode, 'h');
}

// Restores a mode the terminal saved, then sets it as the terminal said it had it.
void Restore(int mode, int found_state, std::string& bytes) {
  bytes += PrivateMode(mode, 'r');
  if (found_state == 1) bytes += PrivateMode(mode, 'h');
  if (found_state == 2) bytes += PrivateMode(mode, 'l');
}

std::string TakeBytes(const TerminalCaps& caps, bool first) {
  const bool ask = first && caps.mode_queries;
  std::string bytes(kForeignInputModesOff);
  bytes += caps.enter_alt_screen;
  bytes += kCursorKeysNormal;
  bytes += caps.keypad_on;
  if (caps.meta_sends_escape) SaveAndSet(kMetaSendsEscapeMode, ask, bytes);
  if (caps.alternate_scroll) SaveAndSet(kAlternateScrollMode, ask, bytes);
  if (ask && caps.cursor_shape) bytes += kAskCursorStyle;
  bytes += "\x1b[?25l";
  return bytes;
}

std::string CursorStyleBack(const TerminalCaps& caps, const FoundModes& found) {
  if (found.cursor_style) return "\x1b[" + std::to_string(*found.cursor_style) + " q";
  if (!caps.cursor_style_reset.empty()) return caps.cursor_style_reset;
  return std::string(kDefaultCursorStyle);
}

}  // namespace

bool FoundModes::Take(const TerminalReport& report) {
  if (const auto* style = std::get_if<CursorStyleReport>(&report)) {
    cursor_style = style->style;
    return true;
  }
  const auto* mode = std::get_if<ModeReport>(&report);
  if (mode == nullptr) return false;
  if (mode->mode == kMetaSendsEscapeMode) {
    meta_sends_escape = mode->state;
  } else if (mode->mode == kAlternateScrollMode) {
    alternate_scroll = mode->state;
  } else {
    return false;
  }
  return true;
}

std::string FirstStartBytes(const TerminalCaps& caps) { return TakeBytes(caps, true); }

std::string StartBytes(const TerminalCaps& caps) { return TakeBytes(caps, false); }

std::string RestoreBytes(const TerminalCaps& caps, const FoundModes& found) {
  std::string bytes;
  if (caps.synchronized_output || caps.mode_queries) bytes += "\x1b[?2026l";
  bytes += caps.exit_acs;
  bytes += "\x1b[0m";
  if (caps.cursor_shape && found.cursor_style_changed) bytes += CursorStyleBack(caps, found);
  bytes += "\x1b[?7h";
  bytes += kForeignInputModesOff;
  if (caps.keypad_off.find(kCursorKeysNormal) == std::string::npos) bytes += kCursorKeysNormal;
  bytes += caps.keypad_off;
  if (caps.meta_sends_escape) Restore(kMetaSendsEscapeMode, found.meta_sends_escape, bytes);
  if (caps.alternate_scroll) Restore(kAlternateScrollMode, found.alternate_scroll, bytes);
  if (caps.scroll_region) bytes += "\x1b[r";
  bytes += caps.exit_alt_screen;
  bytes += "\x1b[?25h";
  return bytes;
}

}  // namespace quire
