// The writer on terminals of every capability, with its state carried from frame to frame as the
// real terminal carries it, and the colours each kind of terminal gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/present.h"
#include "tests/console/present_checks.h"

namespace quire {
namespace {

using namespace present_checks;
using testing::Sgr;

// A few rows whose cells moved sideways by up to eight columns, as a pan moves them, with new
// cells where they came from.
void ShiftSomeRows(Rng& rng, Frame& frame) {
  for (int i = rng.Between(1, 6); i > 0; --i) {
    const int y = rng.Between(1, frame.rows);
    const int at = rng.Between(1, 40);
    const int n = rng.Between(1, 8);
    std::vector<Cell> row(frame.cells.begin() + (y - 1) * kScreenColumns, frame.cells.begin() + y * kScreenColumns);
    for (int x = at; x <= kScreenColumns; ++x) {
      const int source = rng.OneIn(2) ? x + n : x - n;
      const bool inside = source >= at && source <= kScreenColumns;
      frame.at(x, y) = inside ? row[static_cast<size_t>(source - 1)] : Cell{rng.Char(), rng.Attr()};
    }
  }
}

// A block of rows moved up or down with nothing recorded, as a page move draws them.
void MoveSomeRows(Rng& rng, Frame& frame) {
  const int top = rng.Between(1, frame.rows - 2);
  const int bottom = rng.Between(top + 2, frame.rows);
  const int k = rng.Between(1, bottom - top) * (rng.OneIn(2) ? 1 : -1);
  const Frame before = frame;
  for (int y = top; y <= bottom; ++y) {
    const int source = y + k;
    for (int x = 1; x <= kScreenColumns; ++x) {
      frame.at(x, y) = source >= top && source <= bottom ? before.at(x, source) : Cell{rng.Char(), rng.Attr()};
    }
  }
}

Sgr AsSgr(const Rendition& r) {
  return {r.fg, r.bg, r.bold, r.underline, r.blink, r.reverse, r.conceal};
}

// What the writer believes the terminal is left in must be what it is left in.
::testing::AssertionResult StateHolds(const AnsiInterpreter& term, const WriterState& state) {
  if (state.pen && AsSgr(*state.pen) != term.sgr()) return ::testing::AssertionFailure() << "pen differs";
  if (state.cursor_y > 0 && term.cursor_y() != state.cursor_y) return ::testing::AssertionFailure() << "cursor row";
  if (state.cursor_x > 0 && term.cursor_x() != state.cursor_x) return ::testing::AssertionFailure() << "cursor column";
  if (state.region_top > 0 && term.region_top() != state.region_top) return ::testing::AssertionFailure() << "region";
  const int bottom = state.region_bottom == -1 ? term.rows() : state.region_bottom;
  if (state.region_top > 0 && term.region_bottom() != bottom) return ::testing::AssertionFailure() << "region bottom";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult DefaultBeyondTheFrame(const AnsiInterpreter& term) {
  for (int y = 1; y <= term.rows(); ++y) {
    for (int x = kScreenColumns + 1; x <= term.columns(); ++x) {
      if (term.At(x, y).ch != ' ' || term.At(x, y).sgr != Sgr{}) {
        return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") beyond the frame";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The characters are checked in UTF-8; what each byte becomes without it is another test's.
struct TerminalCase {
  const char* term;
  bool utf8;
};

void PrintTo(const TerminalCase& t, std::ostream* os) { *os << t.term << (t.utf8 ? " in UTF-8" : ""); }

class EveryTerminalTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(EveryTerminalTest, FramesArriveExactlyWithTheStateCarriedAlong) {
  const TerminalCase& c = GetParam();
  const TerminalCaps caps = CapsFromTerminfo(c.term, c.utf8, false);
  const ColourMode mode{caps.colours, true};
  for (const int columns : {80, 120}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    Rng rng(static_cast<uint32_t>(columns) + static_cast<uint32_t>(caps.colours));
    AnsiInterpreter term(columns, 25, caps.back_colour_erase);
    term.Feed("left by another program\r\n\x1b[44;1m");
    if (caps.scroll_region) term.Feed("\x1b[3;9r");  // a terminal without regions has none left
    WriterState state;
    state.columns = columns;
    state.rows = 25;
    Frame last = RandomFrame(rng, 25, true);
    term.Feed(RenderFrame(nullptr, last, {}, caps, state));
    for (int i = 0; i < 300; ++i) {
      Frame next = last;
      std::vector<ScrollOp> ops;
      if (rng.OneIn(3)) RandomScrolls(rng, next, ops);
      if (rng.OneIn(3)) MoveSomeRows(rng, next);
      if (rng.OneIn(3)) ShiftSomeRows(rng, next);
      if (rng.OneIn(2)) Mutate(rng, next);
      const std::string bytes = RenderFrame(&last, next, ops, caps, state);
      term.Feed(bytes);
      ASSERT_TRUE(Shows(term, next, mode)) << "step " << i;
      ASSERT_TRUE(StateHolds(term, state)) << "step " << i;
      ASSERT_TRUE(DefaultBeyondTheFrame(term)) << "step " << i;
      ASSERT_TRUE(OnlyPrintableAndEscapes(bytes)) << "step " << i;
      last = next;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, EveryTerminalTest,
                         ::testing::Values(TerminalCase{"xterm-256color", true}, TerminalCase{"xterm", true},
                                           TerminalCase{"screen", true}, TerminalCase{"tmux-256color", true},
                                           TerminalCase{"linux", true}, TerminalCase{"rxvt", true},
                                           TerminalCase{"vt100", true}, TerminalCase{"ansi", true},
                                           TerminalCase{"no-such-terminal-anywhere", true}),
                         [](const auto& info) {
                           std::string name = info.param.term;
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// A cell in white on light blue (a bright background, as the bars of several schemes have):
// what each kind of terminal is sent for it.
TEST(ColourPolicyTest, ABrightBackgroundNeverBlinks) {
  const struct {
    const char* term;
    bool no_color;
    const char* forced;
    Sgr sgr;
  } cases[] = {
      {"xterm-256color", false, nullptr, {.fg = 97, .bg = 104}},
      {"xterm", false, nullptr, {.fg = 97, .bg = 104}},  // says 8 colours, takes 16
      {"screen", false, nullptr, {.fg = 97, .bg = 104}},
      {"rxvt", false, nullptr, {.fg = 97, .bg = 104}},
      {"tmux-256color", false, nullptr, {.fg = 97, .bg = 104}},
      {"linux", false, nullptr, {.fg = 37, .bg = 44, .bold = true}},  // the dark blue, bold white
      {"ansi", false, nullptr, {.fg = 37, .bg = 44, .bold = true}},
      {"vt100", false, nullptr, {.bold = true}},
      {"xterm-256color", true, nullptr, {.bold = true}},
      {"xterm-256color", false, "8", {.fg = 37, .bg = 44, .bold = true}},
      {"linux", false, "16", {.fg = 97, .bg = 104}},
      {"linux", false, "256", {.fg = 97, .bg = 104}},
      {"xterm-256color", true, "16", {.fg = 97, .bg = 104}},  // the user's choice over NO_COLOR
      {"xterm-256color", false, "0", {.bold = true}},
      {"xterm-256color", false, "12", {.fg = 97, .bg = 104}},  // not a depth: ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.no_color ? " NO_COLOR" : "") + " QUIRE_COLORS=" + (c.forced ? c.forced : "-"));
    const TerminalCaps caps = CapsFromTerminfo(c.term, TerminalSettings{true, c.no_color, c.forced});
    Frame frame(25);
    frame.bright_backgrounds = true;
    frame.at(1, 1) = {'X', 0x9F};
    AnsiInterpreter term(80, 25);
    term.Feed(RenderFrame(nullptr, frame, {}, caps));
    EXPECT_EQ(term.At(1, 1).sgr, c.sgr);
  }
}

}  // namespace
}  // namespace quire
