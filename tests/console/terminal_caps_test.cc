#include "console/terminal_caps.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

TEST(CapsFromTerminfoTest, XtermTakesItsEntry) {
  const TerminalCaps caps = CapsFromTerminfo("xterm-256color", true, false);
  EXPECT_EQ(caps.colours, 16);
  EXPECT_TRUE(caps.utf8);
  EXPECT_TRUE(caps.cursor_shape);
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
  for (const char* term : {"no-such-terminal-anywhere", "", static_cast<const char*>(nullptr)}) {
    const TerminalCaps caps = CapsFromTerminfo(term, false, false);
    EXPECT_EQ(caps.colours, xterm.colours);
    EXPECT_FALSE(caps.utf8);
    EXPECT_EQ(caps.enter_alt_screen, xterm.enter_alt_screen);
    EXPECT_EQ(caps.keypad_on, xterm.keypad_on);
    EXPECT_EQ(caps.keys.home, xterm.keys.home);
  }
}

TEST(CapsFromTerminfoTest, StringsComeWithoutPadding) {
  const TerminalCaps caps = CapsFromTerminfo("vt100", true, false);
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

TEST(LocaleIsUtf8Test, TheFirstLocaleSetDecides) {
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
