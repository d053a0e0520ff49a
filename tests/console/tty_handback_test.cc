// The real terminal given back as the user had it: a terminal played by the interpreter, with
// "meta sends escape" on, alternate scroll off and a steady block cursor, answering the reader's
// questions or not, and what it is left with after each way the reader lets it go.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/terminal_report.h"
#include "tests/console/pty_child.h"
#include "tests/support/ansi_interpreter.h"

namespace quire {
namespace {

using namespace pty;
using testing::AnsiInterpreter;

constexpr std::string_view kUsersTerminal = "\x1b[?1036h\x1b[?1007l\x1b[2 q";

// Shows its cursor, reports "x" for x, runs a "program" for p (reported as "p" once the terminal
// is taken back) and ends at q.
int ReaderWithACursor(int report) {
  std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
  if (!terminal) return 1;
  Screen screen(25);
  Keyboard keyboard(*terminal, screen);
  screen.PutString(1, 1, 0x1F, "first");
  for (;;) {
    const uint8_t code = keyboard.KeyRead();
    if (keyboard.ExtendedKey()) continue;
    if (code == 'q') return 0;
    if (code == 'x') Report(report, "x");
    if (code == 'p') {
      terminal->HandToProgram();
      [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, "program", 7);
      terminal->TakeFromProgram();
      Report(report, "p");
    }
  }
}

// The terminal: what the reader wrote played on it, its answers typed back.
class PlayedTerminal {
 public:
  PlayedTerminal(PtyChild& child, bool keeps_saved_modes, bool answers) : child_(child) {
    term_.KeepsSavedModes(keeps_saved_modes);
    term_.AnswersQueries(answers);
    term_.Feed(kUsersTerminal);
  }
  // Plays what came so far (up to `until`, when it came) and types the answers.
  void Play(std::string_view until = {}) {
    child_.Drain();
    size_t end = child_.output().size();
    if (!until.empty()) end = std::min(end, child_.output().find(until, fed_));
    term_.Feed(std::string_view(child_.output()).substr(fed_, end - fed_));
    fed_ = end;
    child_.Type(term_.TakeAnswers());
  }
  // Reads on until the reader has written `text` since what was played; false after 10 seconds.
  bool WaitFor(std::string_view text) {
    return child_.WaitForOutput(fed_,
                                [&](std::string_view out) { return out.find(text) != std::string_view::npos; });
  }
  // Reads on until the terminal has been given back since what was played (the end's bytes close
  // with the cursor shown), then plays it.
  void PlayGivenBack() {
    EXPECT_TRUE(child_.WaitForOutput(fed_, [](std::string_view out) {
      const size_t restored = out.find("\x1b[?1036r");
      return restored != std::string_view::npos && out.find("\x1b[?25h", restored) != std::string_view::npos;
    })) << "the terminal was not given back";
    Play();
  }
  // As the user had it.
  void ExpectAsFound(const char* when) {
    EXPECT_TRUE(term_.meta_sends_escape()) << when;
    EXPECT_FALSE(term_.mode(kAlternateScrollMode)) << when;
    EXPECT_EQ(term_.cursor_shape(), 2) << when;
    EXPECT_FALSE(term_.alt_screen()) << when;
  }
  const AnsiInterpreter& term() const { return term_; }

 private:
  PtyChild& child_;
  AnsiInterpreter term_{80, 25};
  size_t fed_ = 0;
};

enum class End { kQuit, kTerminate, kStopAndContinue, kProgram };

struct Case {
  const char* name;
  bool keeps_saved_modes;
  bool answers;
  End end;
};

void PrintTo(const Case& k, std::ostream* os) { *os << k.name; }

class TtyHandBackTest : public ::testing::TestWithParam<Case> {};

TEST_P(TtyHandBackTest, TheTerminalIsLeftAsTheUserHadIt) {
  const Case& k = GetParam();
  PtyChild child(AsAJob<ReaderWithACursor>);
  PlayedTerminal terminal(child, k.keeps_saved_modes, k.answers);
  ASSERT_TRUE(child.WaitForReports(1));
  ASSERT_TRUE(terminal.WaitFor("first")) << child.output();
  terminal.Play();
  EXPECT_TRUE(terminal.term().alt_screen());
  EXPECT_TRUE(terminal.term().mode(kAlternateScrollMode));  // the reader's, while it runs
  child.Type("x");
  ASSERT_TRUE(child.WaitForReports(child.reports().find(';') + 2)) << child.reports();
  const pid_t job = static_cast<pid_t>(std::stoi(child.reports()));
  const size_t reported = child.reports().size();
  switch (k.end) {
    case End::kQuit:
      child.Type("q");
      break;
    case End::kTerminate:
      kill(job, SIGTERM);
      break;
    case End::kStopAndContinue:
      child.Type("\x1a");
      ASSERT_TRUE(child.WaitForReports(reported + 1)) << child.reports();
      terminal.PlayGivenBack();
      terminal.ExpectAsFound("stopped");
      kill(job, SIGCONT);
      ASSERT_TRUE(terminal.WaitFor("first")) << child.output();
      terminal.Play();
      EXPECT_TRUE(terminal.term().alt_screen());
      child.Type("q");
      break;
    case End::kProgram:
      child.Type("p");
      ASSERT_TRUE(child.WaitForReports(reported + 1)) << child.reports();
      ASSERT_TRUE(terminal.WaitFor("program"));
      terminal.Play("program");
      terminal.ExpectAsFound("while a program runs");
      ASSERT_TRUE(terminal.WaitFor("\x1b[?1049h"));  // taken again
      terminal.Play();
      EXPECT_TRUE(terminal.term().alt_screen());
      child.Type("q");
      break;
  }
  child.Finish();
  terminal.PlayGivenBack();
  terminal.ExpectAsFound("at the end");
  EXPECT_TRUE(child.SettingsRestored());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TtyHandBackTest,
    ::testing::Values(Case{"XtermQuits", true, true, End::kQuit},
                      Case{"XtermIsTerminated", true, true, End::kTerminate},
                      Case{"XtermStopsAndContinues", true, true, End::kStopAndContinue},
                      Case{"XtermRunsAProgram", true, true, End::kProgram},
                      // Without saved modes (VTE), the answers alone give the modes back.
                      Case{"AnswersOnlyQuits", false, true, End::kQuit},
                      Case{"AnswersOnlyRunsAProgram", false, true, End::kProgram},
                      // Answering nothing (tmux): the saved modes, and terminfo's cursor style.
                      Case{"AnswersNothingQuits", true, false, End::kQuit},
                      Case{"AnswersNothingIsTerminated", true, false, End::kTerminate}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
