#include "console/terminal_caps.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/builtin_terminfo.h"
#include "console/terminfo_entry.h"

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

// Replaces `target` with the capability when the entry has it; otherwise the value stays.
void TakeString(const TerminfoEntry& entry, const char* name, std::string& target) {
  if (const std::string* value = entry.String(name)) target = WithoutPadding(*value);
}

int ColourClass(int colours) {
  if (colours >= 16) return 16;
  if (colours >= 8) return 8;
  return 0;
}

// The writer sends its own ECMA-48 forms; the entry says which of them the terminal has.
void TakeFunctions(const TerminfoEntry& entry, TerminalCaps& caps) {
  auto has = [&](const char* name) { return entry.String(name) != nullptr; };
  caps.back_colour_erase = entry.Flag("bce");
  caps.erase_characters = has("ech");
  caps.insert_delete_chars = (has("ich") || has("ich1")) && (has("dch") || has("dch1"));
  caps.insert_delete_lines = has("il") && has("dl");
  caps.scroll_region = has("csr");
  caps.scroll_up_down = has("indn") && has("rin");
  caps.index_lines = has("ind") && has("ri");
  caps.column_row_address = has("hpa") && has("vpa");
}

void TakeKeys(const TerminfoEntry& entry, TerminalKeys& keys) {
  TakeString(entry, "kcuu1", keys.up);
  TakeString(entry, "kcud1", keys.down);
  TakeString(entry, "kcub1", keys.left);
  TakeString(entry, "kcuf1", keys.right);
  TakeString(entry, "khome", keys.home);
  TakeString(entry, "kend", keys.end);
  TakeString(entry, "kpp", keys.page_up);
  TakeString(entry, "knp", keys.page_down);
  TakeString(entry, "kich1", keys.insert);
  TakeString(entry, "kdch1", keys.del);
  for (size_t i = 0; i < keys.function.size(); ++i) {
    const std::string name = "kf" + std::to_string(i + 1);
    TakeString(entry, name.c_str(), keys.function[i]);
  }
  TakeString(entry, "kcbt", keys.shift_tab);
}

void TakeEntry(const TerminfoEntry& entry, TerminalCaps& caps) {
  caps.colours = ColourClass(entry.Number("colors"));
  caps.places_cursor = entry.String("cup") != nullptr;
  TakeFunctions(entry, caps);
  caps.cursor_shape = entry.String("Ss") != nullptr;
  TakeString(entry, "Se", caps.cursor_style_reset);
  caps.synchronized_output = entry.String("Sync") != nullptr;
  TakeString(entry, "smcup", caps.enter_alt_screen);
  TakeString(entry, "rmcup", caps.exit_alt_screen);
  TakeString(entry, "enacs", caps.enable_acs);
  TakeString(entry, "smacs", caps.enter_acs);
  TakeString(entry, "rmacs", caps.exit_acs);
  TakeString(entry, "acsc", caps.acs_pairs);
  // The entry's key strings belong to the keypad mode it describes: without smkx they are the
  // normal-mode strings, and xterm's keypad switch would not match them.
  caps.keypad_on.clear();
  caps.keypad_off.clear();
  TakeString(entry, "smkx", caps.keypad_on);
  TakeString(entry, "rmkx", caps.keypad_off);
  TakeKeys(entry, caps.keys);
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

// The machine's entry for `term`, else the one the reader carries, else nullopt.
std::optional<TerminfoEntry> FindEntry(const char* term) {
  std::optional<TerminfoEntry> entry = MachineTerminfoEntry(term);
  if (!entry) entry = ReadCompiledTerminfo(BuiltinTerminfo(term));
  return entry;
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

TerminalCaps CapsFromEntry(const char* term, const TerminfoEntry* entry, const TerminalSettings& settings) {
  TerminalCaps caps = UnknownTerminalCaps();
  caps.utf8 = settings.utf8_locale;
  if (entry != nullptr) {
    TakeEntry(*entry, caps);
    ApplyFamily(caps, term);
  }
  // Where no terminfo entry is found for it, "dumb" must not be taken for an xterm.
  if (term != nullptr && std::string_view(term) == "dumb") caps.places_cursor = false;
  if (term != nullptr && StartsWithAny(term, kSyncTerminals)) caps.synchronized_output = true;
  if (settings.no_color) caps.colours = 0;
  if (const int forced = ForcedColours(settings.forced_colours); forced >= 0) caps.colours = forced;
  return caps;
}

TerminalCaps CapsFromTerminfo(const char* term, const TerminalSettings& settings) {
  std::optional<TerminfoEntry> entry;
  if (term != nullptr && *term != '\0') entry = FindEntry(term);
  return CapsFromEntry(term, entry ? &*entry : nullptr, settings);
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
