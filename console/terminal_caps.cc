#include "console/terminal_caps.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

// term.h defines a macro for every capability name; it comes last so that none of them can
// rewrite the headers above.
#include <term.h>

namespace quire {
namespace {

// Terminals known to hold back a frame between CSI ?2026 h and l, whose terminfo entries may not
// say so yet.
constexpr std::array<std::string_view, 6> kSyncTerminals = {"foot",    "kitty",   "xterm-kitty",
                                                            "wezterm", "contour", "alacritty"};

// Families that show the bright colours of SGR 90-97 and 100-107 even where their terminfo entry
// says 8 colours (xterm's own entry does, and so do those passed on over ssh). They are the
// emulators of today, which also read a DECRQM they do not know without showing it.
constexpr std::array<std::string_view, 15> kBrightColourFamilies = {
    "xterm", "screen", "tmux", "rxvt", "putty", "vte",  "gnome", "konsole",
    "kitty", "alacritty", "st", "foot", "wezterm", "mintty", "iterm2"};

// Terminals that know SGR 0 as the only way to switch a rendition off.
constexpr std::array<std::string_view, 5> kResetOnlyFamilies = {"vt100", "vt102", "vt52", "ansi", "pcansi"};

bool StartsWithAny(std::string_view term, const auto& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return term.substr(0, p.size()) == p; });
}

bool IsAny(std::string_view name, const auto& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// terminfo strings may carry padding ("$<5>"), meant for tputs on slow lines; we write the
// strings ourselves, so it goes.
std::string WithoutPadding(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t close = s.find('>', i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The string capability `name` of the loaded entry, or nullptr when it has none.
const char* StringCap(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

bool HasString(const char* name) { return StringCap(name) != nullptr; }
bool HasFlag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// Replaces `target` with the capability when the entry has it; otherwise the value stays.
void TakeString(const char* name, std::string& target) {
  if (const char* value = StringCap(name)) target = WithoutPadding(value);
}

int ColourClass(int colours) {
  if (colours >= 16) return 16;
  if (colours >= 8) return 8;
  return 0;
}

// The writer sends its own ECMA-48 forms; the entry says which of them the terminal has.
void TakeFunctions(TerminalCaps& caps) {
  caps.back_colour_erase = HasFlag("bce");
  caps.erase_characters = HasString("ech");
  caps.insert_delete_chars = (HasString("ich") || HasString("ich1")) && (HasString("dch") || HasString("dch1"));
  caps.insert_delete_lines = HasString("il") && HasString("dl");
  caps.scroll_region = HasString("csr");
  caps.scroll_up_down = HasString("indn") && HasString("rin");
  caps.index_lines = HasString("ind") && HasString("ri");
  caps.column_row_address = HasString("hpa") && HasString("vpa");
}

void TakeKeys(TerminalKeys& keys) {
  TakeString("kcuu1", keys.up);
  TakeString("kcud1", keys.down);
  TakeString("kcub1", keys.left);
  TakeString("kcuf1", keys.right);
  TakeString("khome", keys.home);
  TakeString("kend", keys.end);
  TakeString("kpp", keys.page_up);
  TakeString("knp", keys.page_down);
  TakeString("kich1", keys.insert);
  TakeString("kdch1", keys.del);
  for (size_t i = 0; i < keys.function.size(); ++i) {
    const std::string name = "kf" + std::to_string(i + 1);
    TakeString(name.c_str(), keys.function[i]);
  }
  TakeString("kcbt", keys.shift_tab);
}

// Reads everything from the entry that setupterm loaded.
void TakeEntry(TerminalCaps& caps) {
  caps.colours = ColourClass(tigetnum(const_cast<char*>("colors")));
  caps.places_cursor = HasString("cup");
  TakeFunctions(caps);
  caps.cursor_shape = StringCap("Ss") != nullptr;
  TakeString("Se", caps.cursor_style_reset);
  caps.synchronized_output = StringCap("Sync") != nullptr;
  TakeString("smcup", caps.enter_alt_screen);
  TakeString("rmcup", caps.exit_alt_screen);
  TakeString("enacs", caps.enable_acs);
  TakeString("smacs", caps.enter_acs);
  TakeString("rmacs", caps.exit_acs);
  TakeString("acsc", caps.acs_pairs);
  // The entry's key strings belong to the keypad mode it describes: without smkx they are the
  // normal-mode strings, and xterm's keypad switch would not match them.
  caps.keypad_on.clear();
  caps.keypad_off.clear();
  TakeString("smkx", caps.keypad_on);
  TakeString("rmkx", caps.keypad_off);
  TakeKeys(caps.keys);
}

}  // namespace

TerminalCaps XtermCaps() {
  TerminalCaps caps;
  caps.back_colour_erase = true;
  caps.erase_characters = true;
  caps.insert_delete_chars = true;
  caps.scroll_up_down = true;
  caps.column_row_address = true;
  caps.meta_sends_escape = true;
  caps.alternate_scroll = true;
  caps.mode_queries = true;
  caps.enter_alt_screen = "\x1b[?1049h";
  caps.exit_alt_screen = "\x1b[?1049l";
  caps.enter_acs = "\x1b(0";
  caps.exit_acs = "\x1b(B";
  caps.acs_pairs = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  caps.keypad_on = "\x1b[?1h\x1b=";
  caps.keypad_off = "\x1b[?1l\x1b>";
  TerminalKeys& k = caps.keys;
  k.up = "\x1bOA";
  k.down = "\x1bOB";
  k.right = "\x1bOC";
  k.left = "\x1bOD";
  k.home = "\x1bOH";
  k.end = "\x1bOF";
  k.page_up = "\x1b[5~";
  k.page_down = "\x1b[6~";
  k.insert = "\x1b[2~";
  k.del = "\x1b[3~";
  k.function = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~", "\x1b[17~",
                "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
  k.shift_tab = "\x1b[Z";
  return caps;
}

std::string_view TerminalFamily(std::string_view term) {
  return term.substr(0, term.find_first_of("-."));
}

namespace {

// The plain ECMA-48 subset for a terminal terminfo does not know: xterm's strings, but no
// function beyond what every such terminal has.
TerminalCaps UnknownTerminalCaps() {
  TerminalCaps caps = XtermCaps();
  caps.back_colour_erase = false;
  caps.erase_characters = false;
  caps.insert_delete_chars = false;
  caps.scroll_up_down = false;
  caps.column_row_address = false;
  caps.meta_sends_escape = false;
  caps.alternate_scroll = false;
  caps.mode_queries = false;
  return caps;
}

// QUIRE_COLORS as a colour class, or -1 when it is not set or not one of the values it takes.
int ForcedColours(const char* value) {
  if (value == nullptr) return -1;
  for (const auto& [text, colours] : {std::pair{"0", 0}, {"8", 8}, {"16", 16}, {"256", 16}}) {
    if (std::strcmp(value, text) == 0) return colours;
  }
  return -1;
}

void ApplyFamily(TerminalCaps& caps, std::string_view term) {
  const std::string_view family = TerminalFamily(term);
  if (caps.colours == 8 && IsAny(family, kBrightColourFamilies)) caps.colours = 16;
  caps.meta_sends_escape = family == "xterm";
  caps.alternate_scroll = family == "xterm";
  caps.mode_queries = IsAny(family, kBrightColourFamilies);
  caps.own_key_strings = family != "xterm";
  caps.sgr_off_codes = !IsAny(family, kResetOnlyFamilies);
}

}  // namespace

TerminalCaps CapsFromTerminfo(const char* term, const TerminalSettings& settings) {
  TerminalCaps caps = UnknownTerminalCaps();
  caps.utf8 = settings.utf8_locale;
  // With an error out-parameter setupterm reports a missing entry instead of printing a message
  // and ending the program.
  // The entry is loaded, read and dropped again; a terminal someone else set up stays current.
  int error = 0;
  TERMINAL* const previous = cur_term;
  if (term != nullptr && *term != '\0' && setupterm(term, STDOUT_FILENO, &error) == 0) {
    TakeEntry(caps);
    del_curterm(cur_term);
    ApplyFamily(caps, term);
  }
  set_curterm(previous);
  // Where no terminfo entry is found for it, "dumb" must not be taken for an xterm.
  if (term != nullptr && std::string_view(term) == "dumb") caps.places_cursor = false;
  if (term != nullptr && StartsWithAny(term, kSyncTerminals)) caps.synchronized_output = true;
  if (settings.no_color) caps.colours = 0;
  if (const int forced = ForcedColours(settings.forced_colours); forced >= 0) caps.colours = forced;
  return caps;
}

TerminalCaps CapsFromTerminfo(const char* term, bool utf8_locale, bool no_color) {
  return CapsFromTerminfo(term, TerminalSettings{utf8_locale, no_color, nullptr});
}

bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  std::string name;
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

}  // namespace quire
