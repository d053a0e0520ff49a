// What the terminal can do and the strings that work it, as far as presenting the screen and
// reading keys need them. The values come from terminfo; xterm's stand in where terminfo is silent.
#pragma once

#include <array>
#include <string>

namespace quire {

// The byte strings the terminal's special keys send, in the mode that TerminalCaps::keypad_on
// selects. Empty when the terminal has no such key.
struct TerminalKeys {
  std::string up, down, left, right;                     // kcuu1 kcud1 kcub1 kcuf1
  std::string home, end, page_up, page_down;             // khome kend kpp knp
  std::string insert, del;                               // kich1 kdch1
  std::array<std::string, 12> function;                  // kf1 .. kf12
  std::string shift_tab;                                 // kcbt
};

struct TerminalCaps {
  int colours = 16;                  // 0 (monochrome), 8 or 16
  bool utf8 = true;                  // glyphs as UTF-8; otherwise the alternate set and ASCII
  bool synchronized_output = false;  // the terminal holds a frame back until it is complete
  bool cursor_shape = true;          // the cursor's shape can be set (DECSCUSR)

  std::string enter_alt_screen, exit_alt_screen;  // smcup rmcup
  std::string enable_acs;                         // enacs, sent once before the set is used
  std::string enter_acs, exit_acs;                // smacs rmacs
  // Pairs of (VT100 name, character the terminal wants for it) as terminfo's acsc has them.
  std::string acs_pairs;
  std::string keypad_on, keypad_off;  // smkx rmkx
  TerminalKeys keys;
};

// xterm's values: what an xterm-like terminal of today does when terminfo knows nothing of it.
TerminalCaps XtermCaps();

// The capabilities of terminal type `term` (nullptr: xterm) from terminfo. Nothing is written to
// the terminal. `no_color` (the user set NO_COLOR) or a terminal without colours gives colours 0.
TerminalCaps CapsFromTerminfo(const char* term, bool utf8_locale, bool no_color);

// Whether the locale named by the environment (LC_ALL, else LC_CTYPE, else LANG; the first that
// is set and not empty) uses UTF-8. Any may be nullptr.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace quire
