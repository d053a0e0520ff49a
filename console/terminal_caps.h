// What the terminal can do and the strings that work it, as far as presenting the screen and
// reading keys need them. The values come from terminfo; xterm's stand in where terminfo is silent.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/terminfo_entry.h"

namespace quire {

// The byte strings the terminal's special keys send, in the mode that TerminalCaps::keypad_on
// selects. Empty when the terminal has no such key.
struct TerminalKeys {
  std::string up, down, left, right;                     // kcuu1 kcud1 kcub1 kcuf1
  std::string home, end, page_up, page_down;             // khome kend kpp knp
  std::string insert, del;                               // kich1 kdch1
  std::array<std::string, 12> function;                  // kf1 .. kf12
  std::string shift_tab;                                 // kcbt

  bool operator==(const TerminalKeys&) const = default;
};

struct TerminalCaps {
  // 0 (monochrome), 8 (bright colours shown as bold, bright backgrounds as the dark ones) or 16
  // (the bright colours through SGR 90-97 and 100-107).
  int colours = 16;
  bool utf8 = true;                  // glyphs as UTF-8; otherwise the alternate set and ASCII
  bool synchronized_output = false;  // the terminal holds a frame back until it is complete
  bool cursor_shape = true;          // the cursor's shape can be set (DECSCUSR)
  // cup: the cursor can be put on any cell. Without it (TERM=dumb, a printing terminal) there is
  // no full screen to draw.
  bool places_cursor = true;

  // The functions the writer may use beyond cursor addressing, EL and ED. Each has a fallback,
  // so a terminal without it still gets exact frames, only more bytes.
  bool back_colour_erase = false;   // bce: erases fill with the current background
  bool erase_characters = false;         // ech: CSI n X
  bool insert_delete_chars = false; // ich, dch: CSI n @ and CSI n P
  bool insert_delete_lines = true;  // il, dl: CSI n L and CSI n M
  bool scroll_region = true;        // csr: DECSTBM
  bool scroll_up_down = false;      // indn, rin: CSI n S and CSI n T inside the region
  bool index_lines = true;          // ind, ri: LF at the region's bottom, ESC M at its top
  bool column_row_address = false;  // hpa, vpa: CSI n G and CSI n d
  // SGR 22, 24, 25, 27, 28, 39 and 49 switch single renditions off; without them only SGR 0
  // does (the VT100 and ANSI.SYS).
  bool sgr_off_codes = true;
  // The xterm family: "meta sends escape" (DECSET 1036) is asked for while the reader runs, so
  // that Alt keys arrive as Esc prefixes rather than as characters with the eighth bit set.
  bool meta_sends_escape = false;
  // The xterm family: alternate scroll (DECSET 1007) is asked for while the reader runs, so that
  // the mouse wheel arrives as Up and Down on the alternate screen and the terminal keeps its own
  // text selection.
  bool alternate_scroll = false;
  // The terminal reads DECRQM, a question about a mode, without showing any of it (the emulators
  // of today, never the Linux console, vt100 or ansi): asked about synchronized output where
  // terminfo does not say.
  bool mode_queries = false;
  // Outside the xterm family the keys are read by the terminal's own strings first (`keys`).
  bool own_key_strings = false;

  std::string enter_alt_screen, exit_alt_screen;  // smcup rmcup
  std::string enable_acs;                         // enacs, sent once before the set is used
  std::string enter_acs, exit_acs;                // smacs rmacs
  // Pairs of (VT100 name, character the terminal wants for it) as terminfo's acsc has them.
  std::string acs_pairs;
  std::string keypad_on, keypad_off;  // smkx rmkx
  std::string cursor_style_reset;     // Se: the terminal's own cursor style again; may be empty
  TerminalKeys keys;

  bool operator==(const TerminalCaps&) const = default;
};

// xterm's values: what an xterm of today does.
TerminalCaps XtermCaps();

// What the environment says about colours and characters, beside the terminal's type.
struct TerminalSettings {
  bool utf8_locale = false;
  bool no_color = false;               // NO_COLOR is set
  const char* forced_colours = nullptr;  // QUIRE_COLORS: "0", "8", "16" or "256"; else ignored
};

// The capabilities of terminal type `term` (nullptr: none) from terminfo. Nothing is written to
// the terminal. A type terminfo does not know gets xterm's strings and the plain ECMA-48 subset
// of functions (no background-colour erase); "dumb" places no cursor, known or not. Colours: see
// the README's table; NO_COLOR gives 0, and QUIRE_COLORS, when valid, decides over both.
// Where the machine has no entry for a type, the reader's own (builtin_terminfo.h) stands in.
TerminalCaps CapsFromTerminfo(const char* term, const TerminalSettings& settings);
// The same from an entry already found (nullptr: none).
TerminalCaps CapsFromEntry(const char* term, const TerminfoEntry* entry, const TerminalSettings& settings);
TerminalCaps CapsFromTerminfo(const char* term, bool utf8_locale, bool no_color);

// The family of a terminfo name: the part before the first "-" or "." ("xterm" for
// "xterm-256color", "rxvt" for "rxvt-unicode", "screen" for "screen.xterm-new").
std::string_view TerminalFamily(std::string_view term);

// Whether the locale named by the environment (LC_ALL, else LC_CTYPE, else LANG; the first that
// is set and not empty) uses UTF-8. Any may be nullptr.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace quire
