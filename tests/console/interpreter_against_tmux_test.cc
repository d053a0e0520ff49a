// The tests' ANSI interpreter checked against a real terminal: the same bytes through tmux and
// through the interpreter must leave the same cells, renditions, cursor and modes. First a table
// of sequences, one small case each (a little set-up, the sequence, then characters printed to
// show where the cursor ended and whether a wrap was pending); then the writer's own streams.
//
// Sequences whose effect differs between terminals are not here: the interpreter does what
// xterm does with them and records them in unknown() (see ansi_interpreter_test.cc).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/present.h"
#include "tests/console/present_checks.h"
#include "tests/console/tmux_compare.h"

namespace quire {
namespace {

using testing::AnsiInterpreter;
using testing::TmuxScreen;
using testing::TmuxServer;
using testing::TmuxStream;
using tmux_compare::Differences;

// Kept as separate literals on purpose: a hex escape takes in every hex digit that follows, so
// "\x1b" and "c" written as one literal would be read as a single escape. Adjacent literals are
// joined only after their escapes are read.
#define ESC "\x1b"
#define CSI "\x1b["

// Rows 1 to 12 with text that shows which cells moved where.
std::string Filled() {
  // Row 1 reads "a123456789" three times, row 2 "b123456789", so a letter tells the row and a
  // digit the column. On the 20 by 8 screen the 30 characters wrap, and rows 9 to 12 are clamped
  // to row 8, so there the fill itself scrolls the screen.
  std::string bytes;
  for (int y = 1; y <= 12; ++y) {
    bytes += CSI + std::to_string(y) + ";1H";
    for (int i = 0; i < 30; ++i) bytes += static_cast<char>(i % 10 == 0 ? 'a' + y - 1 : '0' + i % 10);
  }
  return bytes;
}

// Must stay above kPending, which is built from it: globals in one file are initialised from top
// to bottom.
const std::string kFill = Filled();
// A wrap pending on row 3 over filled rows.
const std::string kPending = kFill + CSI "3;999HZ";

// The bytes are an owned string because most cases are joined to a fill at run time. The name only
// labels a failure, through SCOPED_TRACE.
struct SequenceCase {
  const char* name;
  std::string bytes;
  // Where xterm is known to differ and the interpreter does as tmux does: what unknown() must
  // say for it.
  const char* differs = nullptr;
};

// The X printed after each move shows where the cursor stopped. With the region on rows 5 to 15,
// 20 up from row 10 must end on row 5, and 30 down from row 17 on the last row. On the 8-row
// screen the region is clamped to rows 5 to 8 and there is nothing below it, so the cases that
// start below begin on the bottom margin there.
std::vector<SequenceCase> MarginCases() {
  const std::string region = kFill + CSI "5;15r";
  return {
      {"CUU inside the region stops at the top margin", region + CSI "10;3H" CSI "20AX"},
      {"CUU from below the region stops at the top margin", region + CSI "20;3H" CSI "30AX"},
      {"CUU from above the region stops at row 1", region + CSI "3;3H" CSI "9AX"},
      {"CUU at the top margin stays", region + CSI "5;3H" CSI "AX"},
      {"CUD inside the region stops at the bottom margin", region + CSI "10;3H" CSI "20BX"},
      {"CUD from above the region stops at the bottom margin", region + CSI "2;3H" CSI "30BX"},
      {"CUD from below the region stops at the last row", region + CSI "17;3H" CSI "30BX"},
      {"CUD at the bottom margin stays", region + CSI "15;3H" CSI "BX"},
      {"CNL stops at the bottom margin in column 1", region + CSI "10;30H" CSI "20EX"},
      {"CNL from below the region stops at the last row", region + CSI "17;30H" CSI "30EX"},
      {"CPL stops at the top margin in column 1", region + CSI "10;30H" CSI "20FX"},
      {"CPL from above the region stops at row 1", region + CSI "3;30H" CSI "9FX"},
      {"CUU and CUD of 0 move one row", region + CSI "10;3H" CSI "0AX" CSI "0B" CSI "0BY"},
      {"CUF and CUB stop at the edges", CSI "3;5H" CSI "999C" CSI "2DX" CSI "999DY" CSI "0CZ"},
  };
}

// An accepted DECSTBM homes the cursor and a refused one leaves it, so the X right after "r" tells
// them apart: after "12;3H" and the refused "9;4r" it stands in column 3, not at the top left.
// Some names fit 25 rows only: "24;999" is the last two rows there, but 20 rows on a 43-row
// screen. The 200 letters scroll the region twice at 80 columns and once at 132.
std::vector<SequenceCase> RegionCases() {
  return {
      {"DECSTBM clamps a bottom past the last row", kFill + CSI "5;999rX" CSI "999;1HA\nB\nC"},
      {"DECSTBM with a top of 0 starts at row 1", kFill + CSI "0;10rX" CSI "10;1HA\nB"},
      {"DECSTBM with no bottom ends at the last row", kFill + CSI "5rX" CSI "999;1HA\nB"},
      {"DECSTBM with no parameters resets the region", kFill + CSI "5;10r" CSI "rX" CSI "10;1HA\nB"},
      {"DECSTBM with the top below the bottom is refused", CSI "5;10r" CSI "12;3H" CSI "9;4rX"},
      {"A one-row DECSTBM is refused", CSI "5;10r" CSI "12;3H" CSI "7;7rX"},
      {"A DECSTBM that clamps to one row is refused", CSI "5;10r" CSI "12;3H" CSI "999;999rX"},
      {"A DECSTBM of the last two rows is taken", kFill + CSI "24;999rX" CSI "999;1HA\nB\nC"},
      {"DECSTBM homes the cursor", CSI "12;30H" CSI "3;9rX"},
      {"IL keeps the column", kFill + CSI "3;12r" CSI "6;7H" CSI "2LX"},
      {"DL keeps the column", kFill + CSI "3;12r" CSI "6;7H" CSI "2MX"},
      {"IL of more rows than the region has", kFill + CSI "3;12r" CSI "6;7H" CSI "99LX"},
      {"DL on the region's bottom row", kFill + CSI "3;12r" CSI "12;7H" CSI "MX"},
      {"IL on the top margin", kFill + CSI "3;12r" CSI "3;1H" CSI "LX"},
      {"IND on the region's bottom scrolls it", kFill + CSI "3;6r" CSI "6;2H" ESC "DX"},
      {"RI on the region's top scrolls it", kFill + CSI "3;6r" CSI "3;2H" ESC "MX"},
      {"RI above the region moves up", kFill + CSI "3;6r" CSI "2;2H" ESC "MX"},
      {"SU and SD scroll the region", kFill + CSI "3;8r" CSI "2S" CSI "TX"},
      {"Line feeds below the region stop at the last row", kFill + CSI "3;6r" CSI "999;1Ha\nb\nc"},
      {"Text wraps and scrolls at the region's bottom", kFill + CSI "3;6r" CSI "6;1H" +
                                                             std::string(200, 'w') + "X"},
  };
}

// Two characters follow the tested sequence because the first shows where the cursor is and the
// second whether a wrap came after it. With the wrap still pending, X goes to row 4, column 1, and
// Y beside it. After CUF, which ends it, X replaces the Z in the last column of row 3 and Y wraps
// to row 4. Cases with a third field are those where xterm is known to differ, and the text must
// match what unknown() records.
std::vector<SequenceCase> PendingWrapCases() {
  return {
      {"A wrap pending goes on after SGR", kPending + CSI "1;31mXY"},
      {"A wrap pending goes on after DECSC", kPending + ESC "7XY"},
      {"A wrap pending goes on after SO and SI", kPending + "\x0e\x0fXY"},
      {"A wrap pending goes on after a designation", kPending + ESC "(0" ESC "(BXY"},
      {"A wrap pending goes on after DECTCEM", kPending + CSI "?25lXY"},
      {"A wrap pending goes on after autowrap off and on", kPending + CSI "?7l" CSI "?7hXY"},
      {"A wrap pending goes on after OSC and DCS", kPending + ESC "]2;t\a" ESC "Pq" ESC "\\XY"},
      {"A wrap pending goes on after HT", kPending + "\tXY"},
      {"A wrap pending goes on after DECRQM and XTSAVE", kPending + CSI "?2004$p" CSI "?2004sXY"},
      {"CR ends a wrap pending", kPending + "\rXY"},
      {"CUF ends a wrap pending", kPending + CSI "CXY"},
      {"CUU ends a wrap pending", kPending + CSI "AXY"},
      {"CUD ends a wrap pending", kPending + CSI "BXY"},
      {"CUP ends a wrap pending", kPending + CSI "3;999HXY"},
      {"CHA ends a wrap pending", kPending + CSI "999GXY"},
      {"HPA ends a wrap pending", kPending + CSI "999`XY"},
      {"NEL ends a wrap pending", kPending + ESC "EXY"},
      {"CNL and CPL end a wrap pending", kPending + CSI "EX" CSI "3;999HZ" CSI "FY"},
      {"CBT ends a wrap pending", kPending + CSI "ZXY"},
      {"VPA keeps a wrap pending", kPending + CSI "5dXY", "VPA with a wrap pending"},
      {"DECSTBM ends a wrap pending", kPending + CSI "2;9rXY"},
      {"Origin mode ends a wrap pending", kPending + CSI "?6hXY"},
      {"EL keeps a wrap pending", kPending + CSI "KXY", "EL with a wrap pending"},
      {"EL 1 keeps a wrap pending", kPending + CSI "1KXY", "EL with a wrap pending"},
      {"EL 2 keeps a wrap pending", kPending + CSI "2KXY", "EL with a wrap pending"},
      {"ED keeps a wrap pending", kPending + CSI "JXY", "ED with a wrap pending"},
      {"ED 1 keeps a wrap pending", kPending + CSI "1JXY", "ED with a wrap pending"},
      {"ECH keeps a wrap pending", kPending + CSI "5XXY", "ECH with a wrap pending"},
      {"ICH keeps a wrap pending", kPending + CSI "2@XY", "ICH with a wrap pending"},
      {"DCH keeps a wrap pending", kPending + CSI "2PXY", "DCH with a wrap pending"},
      {"IL keeps a wrap pending", kPending + CSI "LXY", "IL with a wrap pending"},
      {"DL keeps a wrap pending", kPending + CSI "MXY", "DL with a wrap pending"},
      {"SU keeps a wrap pending", kPending + CSI "SXY", "SU with a wrap pending"},
      {"SD keeps a wrap pending", kPending + CSI "TXY", "SD with a wrap pending"},
      {"LF keeps a wrap pending", kPending + "\nXY", "LF with a wrap pending"},
      {"IND keeps a wrap pending", kPending + ESC "DXY", "IND with a wrap pending"},
      {"RI keeps a wrap pending", kPending + ESC "MXY", "RI with a wrap pending"},
      {"BS from a wrap pending", kPending + "\bXY", "BS with a wrap pending"},
      {"CUB from a wrap pending", kPending + CSI "3DXY", "CUB with a wrap pending"},
  };
}

// Each case changes a setting after DECSC, so that DECRC has something to undo. The letters "qx"
// show the character set, since the line drawing set turns them into a horizontal and a vertical
// line. A final CSI "H" shows origin mode: X lands on row 5 with it on and on row 1 with it off.
// In the two cases across screens the outcome depends on whether the screens share one saved
// cursor, so both name the record they expect.
std::vector<SequenceCase> SavedCursorCases() {
  return {
      {"DECRC puts back the pen", CSI "31;1;44m" ESC "7" CSI "m" ESC "8X"},
      {"DECRC puts back G0", ESC "(0" ESC "7" ESC "(B" ESC "8qx"},
      {"DECRC puts back G1 and the shift out", ESC ")0\x0e" ESC "7\x0f" ESC ")B" ESC "8qx"},
      {"DECRC puts back the shift in", ESC ")0" ESC "7\x0e" ESC "8qx"},
      {"DECRC puts back origin mode", CSI "5;10r" CSI "?6h" ESC "7" CSI "?6l" ESC "8" CSI "HX"},
      {"DECRC puts back origin mode off", ESC "7" CSI "5;10r" CSI "?6h" ESC "8" CSI "HX"},
      {"DECRC puts back the place", CSI "7;9H" ESC "7" CSI "20;1H" ESC "8X"},
      {"DECRC without DECSC goes home in the default pen", CSI "31m" CSI "7;9H" ESC "8X"},
      {"DECRC leaves autowrap alone", CSI "?7l" ESC "7" CSI "?7h" ESC "8" CSI "1;999HXY"},
      {"DECSC on the alternate screen, DECRC on the main one",
       CSI "4;4H" CSI "?1049h" CSI "7;7H" ESC "7" CSI "?1049l" CSI "2;2H" ESC "8X", "other screen"},
      {"DECSC on the main screen, DECRC on the alternate one",
       CSI "2;3H" ESC "7" CSI "4;4H" CSI "?1049h" ESC "8B" CSI "?1049l" ESC "8C", "other screen"},
      {"1049 saves and puts back the place and the pen", CSI "5;6H" CSI "31m" CSI "?1049h" CSI "m" CSI "2;2HX"
                                                          CSI "?1049lY"},
      {"1049 clears the alternate screen", kFill + CSI "44m" CSI "?1049hX"},
      {"Leaving 1049 keeps the character set", ESC "(0" CSI "?1049h" ESC "(B" CSI "?1049lqx",
       "leaving the alternate screen"},
      {"1047 keeps the cursor", kFill + CSI "3;3H" CSI "?1047hX" CSI "?1047lY"},
      {"47 keeps the cursor", kFill + CSI "3;3H" CSI "?47hX" CSI "?47lY"},
  };
}

// Default tab stops are at columns 9, 17, 25 and so on. With 9 and 17 cleared, one tab from column
// 1 reaches 25, or the last column if the screen has only 20. The REP case at the row's end fits
// exactly: at 80 columns the "a" is in 75, four repeats fill 76 to 79 and X takes 80. After RIS,
// "q" shows the plain character set is back, the tab that the stops are, and "YZ" that autowrap is
// on.
std::vector<SequenceCase> NewSequenceCases() {
  return {
      {"HPA moves along the row", CSI "5;5H" CSI "20`X" CSI "999`Y" CSI "0`Z"},
      {"VPA moves down the column", CSI "5;5H" CSI "9dX" CSI "999dY"},
      {"REP repeats the last character", "ab" CSI "3bX"},
      {"REP of 0 repeats once", "a" CSI "0bX"},
      {"REP repeats line drawing", ESC "(0q" CSI "4b" ESC "(BX"},
      {"REP up to the row's end", CSI "2;999H" CSI "5Da" CSI "4bX"},
      {"HT goes to the default stops", "a\tb\tc\td"},
      {"HT past the last stop goes to the last column", CSI "1;999H" CSI "5D\tX"},
      {"HTS sets a stop", CSI "1;4H" ESC "H" CSI "1;1H\tX\tY"},
      {"TBC clears the stop at the cursor", CSI "1;9H" CSI "g" CSI "1;17H" CSI "0g" CSI "1;1H\tX"},
      {"TBC 3 clears every stop", CSI "3g" CSI "1;1H\tX"},
      {"CBT goes back to the previous stops", CSI "1;20H" CSI "ZX" CSI "2ZY" CSI "9ZZ"},
      {"Origin mode homes to the region's top", CSI "5;15r" CSI "?6hX"},
      {"CUP in origin mode counts from the region's top", CSI "5;15r" CSI "?6h" CSI "3;4HX"},
      {"CUP in origin mode stays inside the region", CSI "5;15r" CSI "?6h" CSI "99;4HX"},
      {"VPA in origin mode", CSI "5;15r" CSI "?6h" CSI "3dX" CSI "99dY"},
      {"DECSTBM in origin mode homes to the screen's top", CSI "?6h" CSI "5;15rX", "DECSTBM in origin mode"},
      {"Leaving origin mode homes to row 1", CSI "5;15r" CSI "?6h" CSI "3;3H" CSI "?6lX"},
      {"CUU in origin mode stops at the top margin", CSI "5;15r" CSI "?6h" CSI "3;3H" CSI "9AX"},
      {"Line feeds in origin mode scroll the region", kFill + CSI "5;8r" CSI "?6h" CSI "4;1Ha\nb\nc"},
      {"RIS resets the screen and every setting",
       kFill + CSI "5;15r" CSI "?6h" CSI "31;44m" ESC "(0" CSI "?7l" CSI "?25l" CSI "?1h" ESC "=" CSI "?1000h"
               CSI "3g" CSI "7;7H" ESC "cq\tX" CSI "1;999HYZ"},
      {"RIS forgets the saved cursor", CSI "7;7H" CSI "31m" ESC "7" ESC "c" ESC "8X"},
      {"NEL returns and feeds a line", "ab" ESC "Ec"},
  };
}

// An empty SGR parameter counts as 0, a reset: "31;;44" leaves A with a blue background but no
// red, and ";1" leaves B bold without the blue. Erased and scrolled-in cells take the current
// background, so those cases set one first and print nothing after. The cases that only switch
// mouse or keypad modes leave no text either and rest on the comparison of modes.
std::vector<SequenceCase> RenditionCases() {
  return {
      {"SGR 38;5 and 48;5 take palette colours", CSI "38;5;1mA" CSI "38;5;200mB" CSI "48;5;17mC" CSI "mD"},
      {"SGR 38;2 and 48;2 take direct colours", CSI "38;2;1;2;3mA" CSI "48;2;250;128;0mB" CSI "0mC"},
      {"SGR 38 and 48 with colons", CSI "38:5:100mA" CSI "48:2::10:20:30mB" CSI "38:2:4:5:6mC"},
      {"SGR 39 and 49 after extended colours", CSI "38;5;9;48;5;10mA" CSI "39mB" CSI "49mC"},
      {"Erases in a palette background", kFill + CSI "48;5;22m" CSI "2;5H" CSI "K" CSI "3;5H" CSI "4X"
                                             CSI "4;5H" CSI "2@" CSI "5;5H" CSI "3P" CSI "7;5H" CSI "1K"},
      {"Erases in a direct background", kFill + CSI "48;2;9;99;199m" CSI "2;5H" CSI "K" CSI "9;1H" CSI "J"},
      {"Scrolls bring in the current background",
       kFill + CSI "44m" CSI "2;6r" CSI "2S" CSI "T" CSI "4;1H" CSI "L"},
      {"Bright colours", CSI "91;102mA" CSI "97;107mB" CSI "90;100mC"},
      {"Attributes on and off", CSI "1;4;5;7;8mA" CSI "22mB" CSI "24mC" CSI "25mD" CSI "27mE" CSI "28mF"},
      {"SGR with empty parameters", CSI "31;;44mA" CSI ";1mB"},
      {"Line drawing through G0", ESC "(0lqkx_`a~" ESC "(Bx"},
      {"Line drawing through G1 and SO", ESC ")0\x0elqk\x0fx"},
      {"UTF-8 glyphs", "\xe2\x94\x8c\xe2\x94\x80\xe2\x95\x97\xe2\x96\x91\xe2\x99\xa5\xc3\xa9\xce\xa3"},
      {"OSC ended by BEL is swallowed", "a" ESC "]0;a title\ab"},
      {"OSC ended by ST is swallowed", "a" ESC "]2;x" ESC "\\b"},
      {"OSC with UTF-8 text is swallowed", "a" ESC "]2;d\xc3\xa9j\xc3\xa0\ab"},
      {"DCS is swallowed", "a" ESC "P1$qm" ESC "\\b"},
      {"Modes of the mouse, focus, paste and scrolling change nothing on the screen",
       "a" CSI "?1000h" CSI "?1006h" CSI "?1004h" CSI "?2004h" CSI "?1007hb"},
      {"Mouse button tracking replaces normal tracking", CSI "?1000h" CSI "?1002h"},
      {"Resetting normal tracking ends button tracking", CSI "?1002h" CSI "?1000l"},
      {"Any-event tracking", CSI "?1003h" CSI "?1006h" CSI "?1006l"},
      {"DECRQM changes nothing", "a" CSI "?2004$p" CSI "4$pb"},
      {"XTSAVE and an XTRESTORE of the same values", CSI "?1000h" CSI "?1000;2004s" CSI "?1000;2004ra"},
      {"The keypad's modes", CSI "?1h" ESC "="},
      {"The keypad's modes off again", CSI "?1h" ESC "=" CSI "?1l" ESC ">"},
  };
}

// Puts the groups in one list so that a single tmux run can show them all; a case's index here is
// also its index in the results.
std::vector<SequenceCase> AllCases() {
  std::vector<SequenceCase> all;
  // Each group is copied, since the elements of an initializer list are const and cannot be moved
  // from.
  for (auto group : {MarginCases(), RegionCases(), PendingWrapCases(), SavedCursorCases(), NewSequenceCases(),
                     RenditionCases()}) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

// Null when no tmux is found, which callers turn into a skipped test rather than a failure. The
// caller owns the server and keeps it while it reads the screens and error().
std::unique_ptr<TmuxServer> StartTmux() {
  const std::optional<std::string> tmux = TmuxServer::Find();
  if (!tmux) return nullptr;
  return std::make_unique<TmuxServer>(*tmux);
}

// Also given to the interpreter, which must have the same size as the tmux screen or clamping and
// wrapping would differ.
struct Size {
  int columns, rows;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << "x" << size.rows; }

class SequencesAgainstTmuxTest : public ::testing::TestWithParam<Size> {};

// Sends every case to tmux in one call, then replays each through an interpreter of its own and
// compares the two results.
TEST_P(SequencesAgainstTmuxTest, LeaveWhatTmuxLeaves) {
  const std::unique_ptr<TmuxServer> tmux = StartTmux();
  if (!tmux) GTEST_SKIP() << "tmux is not installed";
  const Size size = GetParam();
  const std::vector<SequenceCase> cases = AllCases();
  std::vector<TmuxStream> streams;
  // Built in the order of the cases; the loop below pairs stream, case and screen by index alone.
  for (const SequenceCase& c : cases) streams.push_back({size.columns, size.rows, c.bytes});
  const auto screens = tmux->Show(streams);
  // Without screens there is nothing to index, so the test ends here with the server's own error
  // text.
  ASSERT_TRUE(screens) << tmux->error();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // A new interpreter for each case, so no mode, margin or tab stop carries over from the one
    // before.
    AnsiInterpreter term(size.columns, size.rows);
    term.Feed(cases[i].bytes);
    // Differences describes what does not match, so an empty string means the screens agree and
    // any other text becomes the failure message.
    EXPECT_EQ(Differences(term, (*screens)[i]), "");
    // A case with no expected difference must leave unknown() empty; one with a difference must
    // have recorded it, or the entry in the table is out of date.
    if (cases[i].differs == nullptr) {
      // Reading element 0 is fine here because GoogleTest evaluates the streamed part only when
      // the check fails, and then the list is not empty.
      EXPECT_TRUE(term.unknown().empty()) << term.unknown()[0];
    } else {
      const auto& u = term.unknown();
      const auto says = [&](const std::string& s) { return s.find(cases[i].differs) != std::string::npos; };
      // One record containing the text is enough; further records do not fail the case.
      EXPECT_TRUE(std::any_of(u.begin(), u.end(), says)) << "not recorded: " << cases[i].differs;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SequencesAgainstTmuxTest,
                         ::testing::Values(Size{80, 25}, Size{20, 8}, Size{132, 43}),
                         [](const auto& info) {
                           // Gives names such as "80x25"; GoogleTest takes only letters, digits
                           // and underscores in them.
                           return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

// The writer's own streams: random frames, changes and scrolls for a kind of terminal, the
// state carried from frame to frame as on a real terminal, compared at four points on the way.
struct WriterCase {
  const char* name;
  // A function rather than a value, so the capabilities are worked out when the test runs and not
  // while the parameters are being registered.
  TerminalCaps (*caps)();
  // 80 unless a case says otherwise, as the 120-column xterm does.
  int columns = 80;
};

void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }

TerminalCaps Xterm() { return XtermCaps(); }
// This and the other Without and Only functions start from XtermCaps and switch off one capability
// or a few related ones, so a failure in one of them alone points at how the writer manages
// without it.
TerminalCaps WithoutBce() {
  TerminalCaps caps = XtermCaps();
  caps.back_colour_erase = false;
  return caps;
}
TerminalCaps WithoutCharacterEdits() {
  TerminalCaps caps = XtermCaps();
  caps.erase_characters = caps.insert_delete_chars = false;
  return caps;
}
TerminalCaps WithoutRegion() {
  TerminalCaps caps = XtermCaps();
  caps.scroll_region = false;
  return caps;
}
// Of the three ways to move lines, SU and SD are the one left as XtermCaps has it; IndexOnly does
// the same for index_lines.
TerminalCaps ScrollsOnly() {
  TerminalCaps caps = XtermCaps();
  caps.index_lines = caps.insert_delete_lines = false;
  return caps;
}
TerminalCaps IndexOnly() {
  TerminalCaps caps = XtermCaps();
  caps.scroll_up_down = caps.insert_delete_lines = false;
  return caps;
}
TerminalCaps WithoutColumnRowAddress() {
  TerminalCaps caps = XtermCaps();
  caps.column_row_address = false;
  return caps;
}
TerminalCaps EightColours() { return present_checks::CapsFor({8, true}); }
TerminalCaps Monochrome() { return present_checks::CapsFor({0, false}); }
TerminalCaps WithoutUtf8() { return present_checks::CapsFor({16, true}, false); }
// From here on the capabilities are looked up by terminal name instead of being edited from
// XtermCaps; the other two arguments are the same for each.
TerminalCaps Linux() { return CapsFromTerminfo("linux", true, false); }
TerminalCaps Vt100() { return CapsFromTerminfo("vt100", true, false); }
TerminalCaps Screen() { return CapsFromTerminfo("screen", true, false); }
TerminalCaps Rxvt() { return CapsFromTerminfo("rxvt", true, false); }

// The stream up to each of four points on the way.
std::vector<std::string> WriterStream(const WriterCase& c, uint32_t seed) {
  using namespace present_checks;
  // Keep this a multiple of 4. At 400 a point is taken after steps 100, 200, 300 and 400; at 402
  // the last two steps would never be compared.
  constexpr int kSteps = 400;
  const TerminalCaps caps = c.caps();
  // The seed fixes the whole stream, so a failure can be repeated. Adding, removing or reordering
  // calls that draw from rng gives different streams for the same seed.
  Rng rng(seed);
  const bool bright = rng.OneIn(2);
  // One state goes through all the RenderFrame calls of a stream; a new one per frame would lose
  // what the writer knows about the terminal from the frame before.
  WriterState state;
  state.columns = c.columns;
  state.rows = 25;
  // The terminal does not start clean: there is text on it, and a blue background and bold are
  // still on. The first frame has to come out right in spite of them.
  std::string stream = "left by another program\r\n" CSI "44;1m";
  // Leaves margins behind as well, but only for a terminal described as having a scroll region.
  if (caps.scroll_region) stream += CSI "3;9r";
  Frame last = RandomFrame(rng, 25, bright);
  // A null previous frame and no scrolls: the first frame cannot be drawn as a change to an
  // earlier one.
  stream += RenderFrame(nullptr, last, {}, caps, state);
  std::vector<std::string> points;
  for (int i = 1; i <= kSteps; ++i) {
    Frame next = last;
    std::vector<ScrollOp> ops;
    // Scrolls come before the other changes, so ops describe moves of the last frame's rows and
    // Mutate's edits lie on top. When neither is drawn, next equals last and the writer is given a
    // frame without changes.
    if (rng.OneIn(2)) RandomScrolls(rng, next, ops);
    if (rng.OneIn(2)) Mutate(rng, next);
    stream += RenderFrame(&last, next, ops, caps, state);
    last = next;
    // Each point holds the stream from its very beginning, not just the latest 100 steps, because
    // it is replayed on an empty terminal.
    if (i % (kSteps / 4) == 0) points.push_back(stream);
  }
  return points;
}

class WriterStreamsAgainstTmuxTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterStreamsAgainstTmuxTest, LeaveWhatTmuxLeaves) {
  const std::unique_ptr<TmuxServer> tmux = StartTmux();
  if (!tmux) GTEST_SKIP() << "tmux is not installed";
  const WriterCase& c = GetParam();
  std::vector<std::string> points;
  // Two seeds with four points each give eight streams. Points 0 to 3 in the trace belong to seed
  // 1 and 4 to 7 to seed 2, so point 5 is seed 2 after step 200.
  for (const uint32_t seed : {1u, 2u}) {
    for (std::string& point : WriterStream(c, seed)) points.push_back(std::move(point));
  }
  std::vector<TmuxStream> streams;
  // Copied, not moved: the same bytes are fed to the interpreter below.
  for (const std::string& point : points) streams.push_back({c.columns, 25, point});
  const auto screens = tmux->Show(streams);
  ASSERT_TRUE(screens) << tmux->error();
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i) + ", " + std::to_string(points[i].size()) + " bytes");
    // The 25 rows here, in the tmux streams and in WriterStream have to be changed together.
    AnsiInterpreter term(c.columns, 25);
    term.Feed(points[i]);
    EXPECT_EQ(Differences(term, (*screens)[i]), "");
    // Stricter than the table above, with no exceptions allowed: the writer may not send anything
    // the interpreter records, even where tmux happens to show the same.
    EXPECT_TRUE(term.unknown().empty()) << "the writer sent " << term.unknown()[0];
  }
}

// Ordinary test names end in these case names, so they have to be unique and use underscores
// instead of spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Terminals, WriterStreamsAgainstTmuxTest,
    ::testing::Values(WriterCase{"xterm", Xterm}, WriterCase{"xterm_120_columns", Xterm, 120},
                      WriterCase{"without_bce", WithoutBce},
                      WriterCase{"without_character_edits", WithoutCharacterEdits},
                      WriterCase{"without_scroll_region", WithoutRegion},
                      WriterCase{"scrolls_only", ScrollsOnly}, WriterCase{"index_only", IndexOnly},
                      WriterCase{"without_column_row_address", WithoutColumnRowAddress},
                      WriterCase{"eight_colours", EightColours}, WriterCase{"monochrome", Monochrome},
                      WriterCase{"without_utf8", WithoutUtf8}, WriterCase{"linux", Linux},
                      WriterCase{"vt100", Vt100}, WriterCase{"screen", Screen}, WriterCase{"rxvt", Rxvt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
