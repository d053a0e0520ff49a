// The terminal given back as it was found: the bytes of the first take and of the end played on
// terminals that keep saved modes or not, and that answer the reader's questions or not.
#include "console/terminal_handback.h"

#include <gtest/gtest.h>

#include <string>

#include "console/key_decoder.h"
#include "tests/support/ansi_interpreter.h"

namespace quire {
namespace {

using testing::AnsiInterpreter;

// A terminal as a user has it: "meta sends escape" on, alternate scroll off, a steady block.
constexpr std::string_view kUsersTerminal = "\x1b[?1036h\x1b[?1007l\x1b[2 q";

// The answers a terminal sent, as the reader takes them in.
FoundModes TakeAnswers(const std::string& answers) {
  FoundModes found;
  KeyDecoder decoder;
  const std::vector<BiosKey> keys = decoder.Feed(reinterpret_cast<const uint8_t*>(answers.data()), answers.size());
  EXPECT_TRUE(keys.empty()) << "an answer was taken for a key";
  for (const TerminalReport& report : decoder.TakeReports()) EXPECT_TRUE(found.Take(report));
  return found;
}

struct Played {
  const char* name;
  bool keeps_saved_modes;
  bool answers;
  bool cursor_shown;  // the reader showed its cursor, in its own style
  int style_after;    // the cursor style the terminal is left with
};

void PrintTo(const Played& k, std::ostream* os) { *os << k.name; }

class HandBackTest : public ::testing::TestWithParam<Played> {};

TEST_P(HandBackTest, TheTerminalIsLeftAsItWasFound) {
  const Played& k = GetParam();
  const TerminalCaps caps = XtermCaps();
  AnsiInterpreter term(80, 25);
  term.KeepsSavedModes(k.keeps_saved_modes);
  term.AnswersQueries(k.answers);
  term.Feed(kUsersTerminal);
  term.Feed(FirstStartBytes(caps));
  EXPECT_TRUE(term.meta_sends_escape());
  EXPECT_TRUE(term.mode(kAlternateScrollMode));
  FoundModes found = TakeAnswers(term.TakeAnswers());
  if (k.cursor_shown) {
    term.Feed("\x1b[4 q");
    found.cursor_style_changed = true;
  }
  term.Feed(RestoreBytes(caps, found));
  // Found on, it stays on; found off, it is off again wherever the terminal tells or keeps how it
  // was, and otherwise stays as the reader set it: never forced.
  EXPECT_TRUE(term.meta_sends_escape());
  EXPECT_EQ(term.mode(kAlternateScrollMode), !(k.keeps_saved_modes || k.answers));
  EXPECT_EQ(term.cursor_shape(), k.style_after);
  EXPECT_TRUE(term.unknown().empty()) << term.unknown()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, HandBackTest,
    ::testing::Values(
        // xterm: both; the answer gives the style back.
        Played{"SavesAndAnswers", true, true, true, 2},
        // VTE: answers, keeps no saved modes: the answers set the modes back.
        Played{"AnswersOnly", false, true, true, 2},
        // tmux: keeps saved modes, answers nothing: the style falls back to DECSCUSR 0.
        Played{"SavesOnly", true, false, true, 0},
        // A cursor the reader never showed is never given a style.
        Played{"TheCursorNeverShown", true, false, false, 2},
        // Neither: the mode the reader set stays set rather than being forced off.
        Played{"Neither", false, false, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// terminfo's Se is the terminal's own word for its cursor style, where it did not say which.
TEST(HandBackTest, WithoutAnAnswerTheStyleIsTerminfosReset) {
  TerminalCaps caps = XtermCaps();
  caps.cursor_style_reset = "\x1b[2 q";
  FoundModes found;
  found.cursor_style_changed = true;
  EXPECT_NE(RestoreBytes(caps, found).find("\x1b[2 q"), std::string::npos);
  found.cursor_style = 5;
  EXPECT_NE(RestoreBytes(caps, found).find("\x1b[5 q"), std::string::npos);
  EXPECT_EQ(RestoreBytes(caps, found).find("\x1b[2 q"), std::string::npos);
}

// Outside the xterm family nothing is saved, asked or set, and nothing forced at the end.
TEST(HandBackTest, ATerminalOutsideTheXtermFamilyIsAskedNothing) {
  TerminalCaps caps = XtermCaps();
  caps.meta_sends_escape = caps.alternate_scroll = caps.mode_queries = false;
  caps.cursor_shape = false;
  const std::string bytes = FirstStartBytes(caps) + RestoreBytes(caps, FoundModes{});
  for (const std::string_view absent : {"1036", "1007", "$q", " q"}) {
    EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;
  }
}

// Later takes (after a program or a stop) save and set again but ask nothing more.
TEST(HandBackTest, OnlyTheFirstTakeAsks) {
  const TerminalCaps caps = XtermCaps();
  EXPECT_NE(FirstStartBytes(caps).find("\x1b[?1036s\x1b[?1036$p\x1b[?1036h"), std::string::npos);
  EXPECT_NE(FirstStartBytes(caps).find("\x1bP$q q\x1b\\"), std::string::npos);
  EXPECT_NE(StartBytes(caps).find("\x1b[?1036s\x1b[?1036h"), std::string::npos);
  EXPECT_EQ(StartBytes(caps).find("$p"), std::string::npos);
  EXPECT_EQ(StartBytes(caps).find("$q"), std::string::npos);
}

}  // namespace
}  // namespace quire
