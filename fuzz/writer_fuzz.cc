// The terminal writer's round trip: frames made from the input go through RenderFrame, with the
// writer's state carried from frame to frame as a terminal carries it, into the tests' ANSI
// interpreter, which must then show exactly the new frame. The input picks the terminal (its
// capabilities from terminfo), its width and height, and then a base frame and the changes the
// reader makes between two frames: rectangles, text runs, recorded scrolls, rows moved without a
// record, rows shifted sideways as a pan shifts them, the cursor, the meaning of bit 7, a resize.
// Any difference, any unknown sequence, any belief of the writer about the terminal that is not
// so, is a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/frame.h"
#include "console/present.h"
#include "console/terminal_caps.h"
#include "fuzz/fuzz_input.h"
#include "tests/console/present_checks.h"
#include "tests/support/ansi_interpreter.h"

namespace quire::fuzz {
namespace {

using present_checks::Rng;
using testing::AnsiInterpreter;
using testing::ColourMode;
using testing::Sgr;

constexpr const char* kTerminals[] = {"xterm-256color", "xterm", "screen", "linux",
                                      "vt100",          "ansi",  "no-such-terminal-anywhere"};
constexpr int kTerminalCount = sizeof kTerminals / sizeof kTerminals[0];

// terminfo is read once per terminal, not once per input.
const TerminalCaps& Caps(int index) {
  static const std::vector<TerminalCaps> kCaps = [] {
    std::vector<TerminalCaps> caps;
    for (const char* term : kTerminals) caps.push_back(CapsFromTerminfo(term, true, false));
    return caps;
  }();
  return kCaps[static_cast<size_t>(index)];
}

void Expect(const ::testing::AssertionResult& result, const char* what) {
  if (result) return;
  std::fprintf(stderr, "%s: %s\n", what, result.message());
  std::abort();
}

// What the writer believes the terminal is left in must be what it is left in.
::testing::AssertionResult StateHolds(const AnsiInterpreter& term, const WriterState& state) {
  if (state.pen) {
    const Rendition& r = *state.pen;
    if (Sgr{r.fg, r.bg, r.bold, r.underline, r.blink, r.reverse, r.conceal} != term.sgr()) {
      return ::testing::AssertionFailure() << "the pen differs";
    }
  }
  if (state.cursor_y > 0 && term.cursor_y() != state.cursor_y) {
    return ::testing::AssertionFailure() << "the cursor's row differs";
  }
  if (state.cursor_x > 0 && term.cursor_x() != state.cursor_x) {
    return ::testing::AssertionFailure() << "the cursor's column differs";
  }
  if (state.region_top > 0) {
    const int bottom = state.region_bottom == -1 ? term.rows() : state.region_bottom;
    if (term.region_top() != state.region_top || term.region_bottom() != bottom) {
      return ::testing::AssertionFailure() << "the scroll region differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// A terminal wider than the frame keeps its default blanks beyond it.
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

// The bytes without the terminal's own strings for the character sets (SI and SO on some), which
// are the writer's to send: what is left may hold no control byte from the frame.
bool OnlyOwnControls(std::string bytes, const TerminalCaps& caps) {
  for (const std::string& own : {caps.enter_acs, caps.exit_acs, caps.enable_acs}) {
    if (own.empty()) continue;
    for (size_t at = bytes.find(own); at != std::string::npos; at = bytes.find(own, at)) {
      bytes.erase(at, own.size());
    }
  }
  return present_checks::OnlyPrintableAndEscapes(bytes);
}

// One terminal and what the writer knows of it.
class Session {
 public:
  Session(int terminal, int columns, int rows, bool leftovers)
      : caps_(Caps(terminal)), columns_(columns), leftovers_(leftovers), last_(rows), next_(rows) {
    Reset(rows);
  }

  Frame& next() { return next_; }
  std::vector<ScrollOp>& scrolls() { return scrolls_; }

  // The terminal changed size: it shows what it likes, and the next frame goes whole.
  void Resize(int rows) {
    Reset(rows);
    next_ = Frame(rows);
    next_.bright_backgrounds = last_.bright_backgrounds;
  }

  void Present() {
    const std::string bytes = RenderFrame(known_ ? &last_ : nullptr, next_, scrolls_, caps_, state_);
    term_->Feed(bytes);
    Expect(present_checks::Shows(*term_, next_, {caps_.colours, next_.bright_backgrounds}),
           "the terminal shows another frame");
    Expect(StateHolds(*term_, state_), "the writer's state is wrong");
    Expect(DefaultBeyondTheFrame(*term_), "the writer coloured the terminal beyond the frame");
    Require(OnlyOwnControls(bytes, caps_), "the writer sent no control byte of the frame's");
    last_ = next_;
    known_ = true;
    scrolls_.clear();
  }

 private:
  void Reset(int rows) {
    term_ = std::make_unique<AnsiInterpreter>(columns_, rows, caps_.back_colour_erase);
    if (leftovers_) {
      term_->Feed("left by another program\x1b[44;1m");
      if (caps_.scroll_region) term_->Feed("\x1b[3;9r");
    }
    state_ = WriterState{};
    state_.columns = columns_;
    state_.rows = rows;
    known_ = false;
    scrolls_.clear();
  }

  const TerminalCaps& caps_;
  int columns_;
  bool leftovers_;
  std::unique_ptr<AnsiInterpreter> term_;
  WriterState state_;
  bool known_ = false;
  Frame last_;
  Frame next_;
  std::vector<ScrollOp> scrolls_;
};

Cell AnyCell(Input& input) { return {input.Byte(), input.Byte()}; }

void FillRect(Input& input, Frame& frame) {
  const int x1 = input.Between(1, kScreenColumns), y1 = input.Between(1, frame.rows);
  const int x2 = input.Between(x1, kScreenColumns), y2 = input.Between(y1, frame.rows);
  const Cell fill = AnyCell(input);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) frame.at(x, y) = fill;
  }
}

void TextRun(Input& input, Frame& frame) {
  int x = input.Between(1, kScreenColumns);
  const int y = input.Between(1, frame.rows);
  const uint8_t attr = input.Byte();
  const std::string text = input.Take(input.Between(1, kScreenColumns));
  for (const char c : text) {
    if (x > kScreenColumns) break;
    frame.at(x++, y) = {static_cast<uint8_t>(c), attr};
  }
}

void RecordedScroll(Input& input, Frame& frame, std::vector<ScrollOp>& scrolls) {
  const int top = input.Between(1, frame.rows);
  const int bottom = input.Between(top, frame.rows);
  const int n = input.Between(1, 8);
  const ScrollOp op{top, bottom, input.Bit() ? n : -n};
  ApplyScroll(frame, op, {' ', input.Byte()});
  scrolls.push_back(op);
}

// A block of rows moved up or down with nothing recorded, as a page move draws them; new rows
// where the block came from.
void UnrecordedMove(Input& input, Frame& frame) {
  if (frame.rows < 2) return;
  const int top = input.Between(1, frame.rows - 1);
  const int bottom = input.Between(top + 1, frame.rows);
  const int k = input.Between(1, bottom - top) * (input.Bit() ? 1 : -1);
  const Cell fill = AnyCell(input);
  const Frame before = frame;
  for (int y = top; y <= bottom; ++y) {
    const int source = y + k;
    for (int x = 1; x <= kScreenColumns; ++x) {
      frame.at(x, y) = source >= top && source <= bottom ? before.at(x, source) : fill;
    }
  }
}

// A row whose cells from a column on moved sideways by up to eight, as a pan moves them.
void ShiftRow(Input& input, Frame& frame) {
  const int y = input.Between(1, frame.rows);
  const int at = input.Between(1, kScreenColumns);
  const int n = input.Between(1, 8) * (input.Bit() ? 1 : -1);
  const Cell fill = AnyCell(input);
  const Frame before = frame;
  for (int x = at; x <= kScreenColumns; ++x) {
    const int source = x + n;
    frame.at(x, y) = source >= at && source <= kScreenColumns ? before.at(source, y) : fill;
  }
}

void MoveCursor(Input& input, Frame& frame) {
  frame.cursor_x = input.Between(1, kScreenColumns);
  frame.cursor_y = input.Between(1, frame.rows);
  frame.cursor_visible = input.Bit();
}

// Changes as the writer's tests make them, many from a few bytes.
void RandomChanges(Input& input, Session& session) {
  Rng rng(input.Word());
  Frame& frame = session.next();
  switch (input.Between(0, 2)) {
    case 0: present_checks::Mutate(rng, frame); break;
    case 1: present_checks::RandomScrolls(rng, frame, session.scrolls()); break;
    default: frame = present_checks::RandomFrame(rng, frame.rows, frame.bright_backgrounds); break;
  }
}

// Two rows at least: xterm takes no scroll region of one row, so a reset of the region does not
// home the cursor there, and the reader never draws fewer than 24 rows anyway.
int Rows(Input& input) { return input.Between(2, 60); }

void Run(Input& input) {
  const int terminal = input.Between(0, kTerminalCount - 1);
  const uint8_t shape = input.Byte();
  const int columns = (shape & 1) ? 120 : kScreenColumns;
  const bool leftovers = (shape & 2) != 0;
  Session session(terminal, columns, Rows(input), leftovers);
  session.next().bright_backgrounds = (shape & 4) != 0;
  bool presented = false;
  while (!input.Empty()) {
    Frame& next = session.next();
    presented = false;
    switch (input.Between(0, 10)) {
      case 0: FillRect(input, next); break;
      case 1: TextRun(input, next); break;
      case 2: next.at(input.Between(1, kScreenColumns), input.Between(1, next.rows)) = AnyCell(input); break;
      case 3: RecordedScroll(input, next, session.scrolls()); break;
      case 4: UnrecordedMove(input, next); break;
      case 5: ShiftRow(input, next); break;
      case 6: MoveCursor(input, next); break;
      case 7: next.bright_backgrounds = !next.bright_backgrounds; break;
      case 8: RandomChanges(input, session); break;
      case 9: session.Resize(Rows(input)); break;
      default:
        session.Present();
        presented = true;
        break;
    }
  }
  if (!presented) session.Present();
}

}  // namespace
}  // namespace quire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Input input({data, size});
  quire::fuzz::Run(input);
  return 0;
}
