#include "console/terminal_caps.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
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

bool StartsWithAny(std::string_view term, const auto& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return term.substr(0, p.size()) == p; });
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

// Replaces `target` with the capability when the entry has it; otherwise the value stays.
void TakeString(const char* name, std::string& target) {
  if (const char* value = StringCap(name)) target = WithoutPadding(value);
}

int ColourClass(int colours) {
  if (colours >= 16) return 16;
  if (colours >= 8) return 8;
  return 0;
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
  caps.cursor_shape = StringCap("Ss") != nullptr;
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

TerminalCaps CapsFromTerminfo(const char* term, bool utf8_locale, bool no_color) {
  TerminalCaps caps = XtermCaps();
  caps.utf8 = utf8_locale;
  // With an error out-parameter setupterm reports a missing entry instead of printing a message
  // and ending the program.
  // The entry is loaded, read and dropped again; a terminal someone else set up stays current.
  int error = 0;
  TERMINAL* const previous = cur_term;
  if (term != nullptr && *term != '\0' && setupterm(term, STDOUT_FILENO, &error) == 0) {
    TakeEntry(caps);
    del_curterm(cur_term);
  }
  set_curterm(previous);
  if (term != nullptr && StartsWithAny(term, kSyncTerminals)) caps.synchronized_output = true;
  if (no_color) caps.colours = 0;
  return caps;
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
