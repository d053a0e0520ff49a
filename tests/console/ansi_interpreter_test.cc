// The tests' ANSI interpreter where tmux cannot check it: sequences whose effect differs between
// terminals (done as xterm does them, and recorded in unknown() so that a check of the writer
// fails on them), the modes tmux does not have, and reading cells back as PC cells.
#include "tests/support/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quire {
namespace {

using testing::AnsiInterpreter;

#define ESC "\x1b"
#define CSI "\x1b["

bool Recorded(const AnsiInterpreter& term, const std::string& what) {
  const auto& u = term.unknown();
  const auto says = [&](const std::string& s) { return s.find(what) != std::string::npos; };
  return std::any_of(u.begin(), u.end(), says);
}

struct DifferingCase {
  const char* name;
  const char* bytes;
  const char* recorded;
  int x, y;          // where xterm leaves the cursor
  const char* row1;  // and the first row's first characters
};

// tmux does otherwise with each: IL and DL outside the region move the rows down to the
// screen's bottom; a bottom of 0 is row 1; REP repeats only right after the character and not
// past the row's end; DECRC drops a pending wrap; a character after autowrap went off while a
// wrap was pending is dropped; XTRESTORE is not known.
TEST(AnsiInterpreterTest, SequencesTerminalsDisagreeOnAreRecordedAndDoneAsXtermDoes) {
  const DifferingCase cases[] = {
      {"IL outside the region", "abc" CSI "3;5r" CSI "1;2H" CSI "LX", "IL outside the region", 3, 1, "aXc"},
      {"DL outside the region", "abc" CSI "3;5r" CSI "1;2H" CSI "MX", "DL outside the region", 3, 1, "aXc"},
      {"DECSTBM with a bottom of 0", CSI "3;0r" CSI "99;1H" ESC "M" CSI "HX", "bottom of 0", 2, 1, "X"},
      {"REP after a control", "a\r" CSI "2b", "REP of a character not just printed", 3, 1, "aa"},
      {"REP past the row's end", CSI "1;9Ha" CSI "3bX", "REP past the row's end", 4, 2, "        aa"},
      {"DECRC of a pending wrap", CSI "1;10Hz" ESC "7" CSI "5;5H" ESC "8X", "DECRC of a pending wrap", 2, 2,
       "         z"},
      {"A character after autowrap went off", CSI "1;10Hz" CSI "?7lX", "autowrap went off", 10, 1,
       "         X"},
  };
  for (const DifferingCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnsiInterpreter term(10, 6);
    term.Feed(c.bytes);
    EXPECT_TRUE(Recorded(term, c.recorded));
    EXPECT_EQ(term.cursor_x(), c.x);
    EXPECT_EQ(term.cursor_y(), c.y);
    EXPECT_EQ(term.RowText(1).substr(0, std::string(c.row1).size()), c.row1);
  }
}

TEST(AnsiInterpreterTest, XtRestorePutsBackTheSavedValuesOnly) {
  AnsiInterpreter term(80, 25);
  term.Feed(CSI "?1000h" CSI "?2004h" CSI "?1000;2004;1049s" CSI "?1000l" CSI "?2004l" CSI "?1049h");
  EXPECT_FALSE(term.mode(1000));
  term.Feed(CSI "?1000;1049;1004r");
  EXPECT_TRUE(term.mode(1000));
  EXPECT_FALSE(term.mode(2004));  // not asked for
  EXPECT_FALSE(term.alt_screen());
  EXPECT_FALSE(term.mode(1004));  // never saved
  EXPECT_TRUE(term.unknown().empty());
}

TEST(AnsiInterpreterTest, MouseTrackingAndEncodingAreOneSettingEach) {
  AnsiInterpreter term(80, 25);
  term.Feed(CSI "?9h" CSI "?1001h");
  EXPECT_TRUE(term.mode(1001));
  EXPECT_FALSE(term.mode(9));
  term.Feed(CSI "?9l");  // any tracking mode ends tracking
  EXPECT_FALSE(term.mode(1001));
  term.Feed(CSI "?1005h" CSI "?1015h" CSI "?1016h");
  EXPECT_TRUE(term.mode(1016));
  EXPECT_FALSE(term.mode(1005));
  term.Feed(CSI "?1015l");  // an encoding only by its own number
  EXPECT_TRUE(term.mode(1016));
  term.Feed(CSI "?1007h" CSI "?1004h" CSI "?2004h" CSI "?1016l");
  EXPECT_TRUE(term.mode(1007) && term.mode(1004) && term.mode(2004));
  EXPECT_FALSE(term.mode(1016));
  term.Feed(CSI "?2004$p" CSI "?1234$p");  // DECRQM asks; nothing changes, nothing is unknown
  EXPECT_TRUE(term.unknown().empty());
  term.Feed(ESC "c");
  EXPECT_FALSE(term.mode(1007) || term.mode(1004) || term.mode(2004));
}

TEST(AnsiInterpreterTest, ExtendedColoursReadBackAsNoPcCell) {
  AnsiInterpreter term(80, 25);
  term.Feed(CSI "31;44mA" CSI "38;5;1mB" CSI "39;48;2;0;0;170mC" CSI "m" CSI "48;5;4m" CSI "K");
  EXPECT_EQ(term.PcCell(1, 1, {16, true}), (Cell{'A', 0x14}));
  EXPECT_FALSE(term.PcCell(2, 1, {16, true}));
  EXPECT_FALSE(term.PcCell(3, 1, {16, true}));
  EXPECT_FALSE(term.PcCell(4, 1, {16, true}));  // erased in a palette background
  EXPECT_EQ(term.At(2, 1).sgr.fg_extended, 1);
  EXPECT_EQ(term.At(3, 1).sgr.bg_extended, testing::Sgr::kDirectColour | 170);
  EXPECT_TRUE(term.unknown().empty());
}

TEST(AnsiInterpreterTest, StringsAreSwallowedWhole) {
  AnsiInterpreter term(80, 25);
  term.Feed("a" ESC "]0;title\ab" ESC "]2;x" ESC "\\c" ESC "Pq#0;2;0;0;0" ESC "\\d" ESC "_apc" ESC "\\e");
  EXPECT_EQ(term.RowText(1).substr(0, 6), "abcde ");
  EXPECT_TRUE(term.unknown().empty());
}

}  // namespace
}  // namespace quire
