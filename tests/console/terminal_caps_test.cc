/*
 * Checks how a terminal type, a UTF-8 flag and a no-colour flag become a set of capabilities, and
 * which locale variable decides on UTF-8. Known types are looked up in the machine's terminfo
 * database. Two tests instead compile entries of their own with tic and point TERMINFO at them,
 * which changes the environment of the whole process until they put it back. One of these also
 * passes the capabilities to RenderFrame to see what is really sent.
 */
#include "console/terminal_caps.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "console/frame.h"
#include "console/present.h"
#include "tests/support/temp_folder.h"

namespace quire {
namespace {

TEST(CapsFromTerminfoTest, XtermTakesItsEntry) {
  const TerminalCaps caps = CapsFromTerminfo("xterm-256color", true, false);
  EXPECT_EQ(caps.colours, 16);
  EXPECT_TRUE(caps.utf8);
  EXPECT_TRUE(caps.cursor_shape);
  // Only the start is compared, since the entry may add more to the sequence after it.
  EXPECT_EQ(caps.enter_alt_screen.rfind("\x1b[?1049h", 0), 0u);
  EXPECT_EQ(caps.keypad_on, "\x1b[?1h\x1b=");
  EXPECT_EQ(caps.keys.up, "\x1bOA");
  EXPECT_EQ(caps.keys.page_down, "\x1b[6~");
  EXPECT_EQ(caps.keys.function[0], "\x1bOP");
  EXPECT_EQ(caps.keys.function[11], "\x1b[24~");
  EXPECT_EQ(caps.keys.shift_tab, "\x1b[Z");
}

TEST(CapsFromTerminfoTest, TheLinuxConsoleHasEightColoursAndItsOwnStrings) {
  const TerminalCaps caps = CapsFromTerminfo("linux", false, false);
  EXPECT_EQ(caps.colours, 8);
  EXPECT_FALSE(caps.utf8);
  EXPECT_FALSE(caps.cursor_shape);
  EXPECT_EQ(caps.keypad_on, "");  // its key strings are those of the normal mode
  EXPECT_EQ(caps.keys.up, "\x1b[A");
  // The two strings work together: enable_acs puts the line-drawing set in G1, and enter_acs, a
  // shift out, switches to it.
  EXPECT_EQ(caps.enter_acs, "\x0e");
  EXPECT_EQ(caps.enable_acs, "\x1b)0");
  EXPECT_EQ(caps.enter_alt_screen, XtermCaps().enter_alt_screen);  // silent there: xterm's
}

TEST(CapsFromTerminfoTest, NoColourFromTheUserOrTheTerminalMeansMonochrome) {
  EXPECT_EQ(CapsFromTerminfo("xterm-256color", true, true).colours, 0);
  EXPECT_EQ(CapsFromTerminfo("vt100", true, false).colours, 0);
  EXPECT_EQ(CapsFromTerminfo("no-such-terminal-anywhere", true, true).colours, 0);
}

TEST(CapsFromTerminfoTest, AnUnknownOrMissingTerminalGetsXtermsValues) {
  const TerminalCaps xterm = XtermCaps();
  // The cast gives the list one element type; a bare nullptr beside the string literals would keep
  // it from being deduced.
  for (const char* term : {"no-such-terminal-anywhere", "", static_cast<const char*>(nullptr)}) {
    const TerminalCaps caps = CapsFromTerminfo(term, false, false);
    EXPECT_EQ(caps.colours, xterm.colours);
    EXPECT_FALSE(caps.utf8);
    EXPECT_EQ(caps.enter_alt_screen, xterm.enter_alt_screen);
    EXPECT_EQ(caps.keypad_on, xterm.keypad_on);
    EXPECT_EQ(caps.keys.home, xterm.keys.home);
  }
}

// TERMINFO naming a folder for as long as it lives, then as it was.
class TerminfoFolder {
 public:
  // The old value is copied before setenv, which may invalidate the pointer that getenv returned.
  explicit TerminfoFolder(const std::string& folder) {
    const char* previous = std::getenv("TERMINFO");
    if (previous != nullptr) kept_ = previous;
    setenv("TERMINFO", folder.c_str(), 1);
  }
  ~TerminfoFolder() {
    if (kept_) {
      setenv("TERMINFO", kept_->c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
  }

 private:
  // Holds nothing when TERMINFO was not set at all. A variable set to an empty string is kept as
  // such, so the destructor can tell whether to set or unset it.
  std::optional<std::string> kept_;
};

// A full screen needs the cursor placed anywhere: terminfo's cup. "dumb" has none, whether
// terminfo knows it or not; a type terminfo does not know is taken for an xterm, which has it.
TEST(CapsFromTerminfoTest, OnlyATerminalWithCursorAddressingPlacesTheCursor) {
  for (const auto& [term, places] : {std::pair<const char*, bool>{"xterm-256color", true}, {"xterm", true},
                                     {"screen", true}, {"linux", true}, {"vt100", true}, {"dumb", false},
                                     {"no-such-terminal-anywhere", true}, {nullptr, true}}) {
    EXPECT_EQ(CapsFromTerminfo(term, true, false).places_cursor, places)
        << (term != nullptr ? term : "no TERM");
  }
  testing::TempFolder folder;
  const std::string source = folder.At("entries.src");
  // The second entry takes everything from the first through use= and adds only cup, so a
  // difference in places_cursor can come from nothing else.
  std::ofstream(source) << "quire-glass|a terminal that prints line by line,\n"
                           "\tam, cols#80, bel=^G, cr=\\r, cud1=\\n, ind=\\n,\n"
                           "quire-placed|the same with cursor addressing,\n"
                           "\tcup=\\E[%i%p1%d;%p2%dH, use=quire-glass,\n";
  const std::string tic = "tic -x -o " + folder.At("terminfo") + " " + source + " 2>/dev/null";
  if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic cannot compile a terminfo entry here";
  const TerminfoFolder entries(folder.At("terminfo"));
  const TerminalCaps glass = CapsFromTerminfo("quire-glass", true, false);
  ASSERT_EQ(glass.colours, 0) << "the entry was not read";
  EXPECT_FALSE(glass.places_cursor);
  EXPECT_TRUE(CapsFromTerminfo("quire-placed", true, false).places_cursor);
}

TEST(CapsFromTerminfoTest, StringsComeWithoutPadding) {
  const TerminalCaps caps = CapsFromTerminfo("vt100", true, false);
  // terminfo writes a delay into a string as, for example, $<2>. Sent as it stands it would show
  // up as text, so none of these strings may keep one.
  for (const std::string* s : {&caps.enter_acs, &caps.exit_acs, &caps.enable_acs, &caps.keypad_on,
                               &caps.keypad_off, &caps.enter_alt_screen}) {
    EXPECT_EQ(s->find("$<"), std::string::npos) << *s;
  }
}

TEST(CapsFromTerminfoTest, TerminalsKnownToSynchronizeDoSo) {
  EXPECT_TRUE(CapsFromTerminfo("foot", true, false).synchronized_output);
  EXPECT_TRUE(CapsFromTerminfo("xterm-kitty", true, false).synchronized_output);
  EXPECT_FALSE(CapsFromTerminfo("xterm-256color", true, false).synchronized_output);
}

// Alternate scroll is an xterm's; the question for a mode goes to the emulators of today, never
// to a terminal that might show it.
TEST(CapsFromTerminfoTest, AlternateScrollAndModeQueriesByFamily) {
  const struct {
    const char* term;
    bool alternate_scroll;
    bool mode_queries;
  } cases[] = {
      {"xterm-256color", true, true}, {"xterm", true, true},   {"tmux-256color", false, true},
      {"screen", false, true},        {"rxvt", false, true},   {"linux", false, false},
      {"vt100", false, false},        {"ansi", false, false},  {"no-such-terminal-anywhere", false, false},
  };
  // An unknown type gets neither of the two, although it takes xterm's values for its strings:
  // here the name has to be known.
  for (const auto& c : cases) {
    const TerminalCaps caps = CapsFromTerminfo(c.term, true, false);
    EXPECT_EQ(caps.alternate_scroll, c.alternate_scroll) << c.term;
    EXPECT_EQ(caps.mode_queries, c.mode_queries) << c.term;
  }
}

// terminfo's Sync capability, in entries of our own compiled into a terminfo folder of the test's:
// where it is given, every frame is held back between CSI ? 2026 h and l; where not, nothing of
// the kind is sent.
TEST(CapsFromTerminfoTest, TheSyncCapabilityWrapsEveryFrame) {
  testing::TempFolder folder;
  const std::string source = folder.At("entries.src");
  // Sync takes one parameter, and the expression tests that parameter less 1. With 1 the result is
  // 0, so the else branch gives h, which starts holding back; with 2 it is 1, which gives l and
  // releases the frame.
  std::ofstream(source) << "xterm-quire-sync|an xterm that says it holds frames back,\n"
                           "\tSync=\\E[?2026%?%p1%{1}%-%tl%eh%;,\n\tuse=xterm-256color,\n"
                           "xterm-quire-plain|an xterm that does not say,\n\tuse=xterm-256color,\n";
  // -x makes tic keep capabilities outside its standard set, such as Sync; without it the entry
  // would lose the very thing under test.
  const std::string tic = "tic -x -o " + folder.At("terminfo") + " " + source + " 2>/dev/null";
  if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic cannot compile a terminfo entry here";
  const char* previous = std::getenv("TERMINFO");
  const std::string kept = previous != nullptr ? previous : "";
  setenv("TERMINFO", folder.At("terminfo").c_str(), 1);
  const TerminalCaps sync = CapsFromTerminfo("xterm-quire-sync", true, false);
  const TerminalCaps plain = CapsFromTerminfo("xterm-quire-plain", true, false);
  // TERMINFO is put back before the first assertion, as a failed ASSERT_EQ leaves the test at
  // once. previous is only compared with null here; the value comes from the copy made before
  // setenv.
  if (previous != nullptr) {
    setenv("TERMINFO", kept.c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  ASSERT_EQ(plain.colours, 16) << "the entry was not read";
  EXPECT_TRUE(sync.synchronized_output);
  EXPECT_FALSE(plain.synchronized_output);
  EXPECT_TRUE(plain.mode_queries);  // the terminal may still say so when asked

  Frame frame(25);
  frame.at(1, 1) = {'Q', 0x1F};
  Frame next = frame;
  next.at(2, 1) = {'u', 0x1F};
  // Covers both ways to draw: null means there is no earlier frame to compare with, while &frame
  // leaves a single changed cell, the u at column 2.
  for (const Frame* last : std::initializer_list<const Frame*>{nullptr, &frame}) {
    const std::string held = RenderFrame(last, next, {}, sync);
    EXPECT_TRUE(held.starts_with("\x1b[?2026h")) << held;
    EXPECT_TRUE(held.ends_with("\x1b[?2026l")) << held;
    EXPECT_EQ(RenderFrame(last, next, {}, plain).find("2026"), std::string::npos);
  }
}

TEST(LocaleIsUtf8Test, TheFirstLocaleSetDecides) {
  // LC_ALL goes before LC_CTYPE and that before LANG, and an empty value counts as not set. With
  // LC_CTYPE at C and LANG at en_US.UTF-8 the search stops at C, so the answer is false.
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {"", "", "de_DE.utf8", true},
      {nullptr, "C", "en_US.UTF-8", false},
      {"C.UTF-8", "C", "C", true},
      {"POSIX", nullptr, "en_US.UTF-8", false},
      {nullptr, nullptr, nullptr, false},
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace quire
