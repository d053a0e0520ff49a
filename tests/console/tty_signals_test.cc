// The real terminal given back at every signal's end, around a stop from outside, and around a
// program the reader hands it to.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/child_collector.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "tests/console/pty_child.h"
#include "tests/support/ansi_interpreter.h"

namespace quire {
namespace {

using namespace pty;
using testing::AnsiInterpreter;

// What the terminal shows after all the child wrote.
AnsiInterpreter Shown(std::string_view output) {
  AnsiInterpreter term(80, 25);
  term.Feed(output);
  return term;
}
AnsiInterpreter Shown(const PtyChild& child) { return Shown(child.output()); }

// Reads on until the terminal is given back (off the alternate screen), or taken again with the
// frame's text on it.
bool WaitUntilGivenBack(PtyChild& child) {
  return child.WaitForOutput(0, [](std::string_view out) { return !Shown(out).alt_screen(); });
}
bool WaitUntilShownAgain(PtyChild& child, size_t from) {
  return child.WaitForOutput(from, [](std::string_view out) {
    const AnsiInterpreter term = Shown(out);
    return term.alt_screen() && term.PcCell(12, 6, {16, true}) == Cell{'Q', 0x4E};
  });
}

TEST(TtySignalsTest, EverySignalThatEndsTheProgramGivesTheTerminalBackFirst) {
  for (const int signal_number : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGRTMIN, SIGXCPU,
                                  SIGTRAP, SIGSYS, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtyChild child(ShowAndWait);
    ASSERT_TRUE(child.WaitForReports(1)) << child.reports();
    kill(child.pid(), signal_number);
    const int status = child.Finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);  // the end is the signal's own
    EXPECT_EQ(child.reports(), "+R");            // after the exit routines, once
    const AnsiInterpreter term = Shown(child);
    EXPECT_FALSE(term.alt_screen());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_FALSE(term.keypad_transmit());
    EXPECT_FALSE(term.meta_sends_escape());
    EXPECT_TRUE(child.SettingsRestored());
  }
}

TEST(TtySignalsTest, AClosedPipeIsAnErrorOfTheWriteNotAnEnd) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    int ends[2];
    if (pipe(ends) != 0) return 2;
    close(ends[0]);
    const ssize_t n = write(ends[1], "x", 1);
    Report(report, n < 0 && errno == EPIPE ? "EPIPE" : "?");
    return 0;
  });
  const int status = child.Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.reports(), "EPIPE");
}

// A file-size limit is a write that fails with EFBIG, never the end of the reader.
TEST(TtySignalsTest, AFileSizeLimitIsAnErrorOfTheWriteNotAnEnd) {
  char name[] = "/tmp/quire-fsize-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  PtyChild child([file](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    const rlimit small{1024, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string bytes(2048, 'x');
    const ssize_t first = write(file, bytes.data(), bytes.size());
    const ssize_t second = write(file, bytes.data(), bytes.size());
    Report(report, first == 1024 && second < 0 && errno == EFBIG ? "EFBIG," : "?,");
    raise(SIGXFSZ);
    Report(report, "alive");
    return 0;
  });
  const int status = child.Finish();
  close(file);
  unlink(name);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.reports(), "EFBIG,alive");
}

// The end of a child wakes a wait for input as an event of its own: no key, no change of size.
// The keyboard then collects the children it was given that have ended.
TEST(TtySignalsTest, TheEndOfAChildWakesTheWaitAndTheKeyboardCollectsIt) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    const auto ended_child = [] {
      const pid_t pid = fork();
      if (pid == 0) _exit(0);
      siginfo_t info{};
      waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);  // ended, not yet collected
      return pid;
    };
    const pid_t first = ended_child();
    Report(report, terminal->WaitForInput(-1) == InputWait::kChildEnded ? "ended," : "?,");
    Report(report, terminal->WaitForInput(30) == InputWait::kTimeout ? "quiet," : "?,");
    waitpid(first, nullptr, 0);
    ChildCollector children;
    Screen screen(25);
    Keyboard keyboard(*terminal, screen, &children);
    const pid_t second = ended_child();
    children.Add(second);
    Report(report, "+");
    const uint8_t key = keyboard.KeyRead();
    const bool collected = children.empty() && waitpid(second, nullptr, WNOHANG) < 0 && errno == ECHILD;
    Report(report, key == 'x' && !keyboard.ExtendedKey() && collected ? "collected" : "left");
    return 0;
  });
  ASSERT_TRUE(child.WaitForReports(std::string("ended,quiet,+").size())) << child.reports();
  child.Type("x");
  const int status = child.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << child.reports();
  EXPECT_EQ(child.reports(), "ended,quiet,+collected");
}

// Keys read as the reader reads them, on a screen showing the window of ShowAndWait: reports "+"
// once shown, "W" at each change of size (after which the whole frame is drawn), and each other
// key as its code in hex.
int ReadKeys(int report) {
  std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
  if (!terminal) return 1;
  Screen screen(25);
  Keyboard keyboard(*terminal, screen);
  const Frame window = Window();
  for (int y = 1; y <= 25; ++y) {
    std::vector<Cell> row;
    for (int x = 1; x <= 80; ++x) row.push_back(window.at(x, y));
    screen.PutCells(1, y, row);
  }
  Report(report, "+");
  for (;;) {
    const uint8_t code = keyboard.KeyRead();
    if (keyboard.ExtendedKey() && code == kResizeKey) {
      Report(report, "W");
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02x,", code);
      Report(report, hex);
    }
  }
}

pid_t JobOf(const PtyChild& child) { return static_cast<pid_t>(std::stoi(child.reports())); }

TEST(TtySignalsTest, AStopFromOutsideGivesTheTerminalBackAndAContinueTakesItAgain) {
  for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtyChild child(AsAJob<ShowAndWait>);
    ASSERT_TRUE(child.WaitForReports(1));
    ASSERT_TRUE(child.WaitForReports(child.reports().find(';') + 2)) << child.reports();  // "pid;+"
    const pid_t job = JobOf(child);
    const std::string before_stop = child.reports();

    kill(job, signal_number);
    ASSERT_TRUE(child.WaitForReports(before_stop.size() + 1)) << child.reports();
    EXPECT_EQ(child.reports().back(), 'S');
    EXPECT_TRUE(WaitUntilGivenBack(child));
    EXPECT_FALSE(Shown(child).alt_screen());
    EXPECT_TRUE(Shown(child).cursor_visible());
    EXPECT_TRUE(child.SettingsRestored());

    kill(job, SIGCONT);
    ASSERT_TRUE(child.WaitForReports(before_stop.size() + 2)) << child.reports();
    EXPECT_EQ(child.reports().back(), 'W');  // the whole frame again
    EXPECT_TRUE(WaitUntilShownAgain(child, 0));
    const AnsiInterpreter term = Shown(child);
    EXPECT_TRUE(term.alt_screen());
    EXPECT_EQ(term.cursor_x(), 14);
    EXPECT_EQ(term.PcCell(12, 6, {16, true}), (Cell{'Q', 0x4E}));
    EXPECT_TRUE(child.Raw());
    kill(job, SIGKILL);
    child.Finish();
  }
}

// Ctrl-Z typed in raw mode is a byte like any other; the keyboard stops the reader with it as the
// terminal in its own modes would have, and a continue gives the whole frame back. Ctrl-C stays a
// key.
TEST(TtySignalsTest, CtrlZStopsTheReaderAndAContinueGivesTheWholeFrameBack) {
  PtyChild child(AsAJob<ReadKeys>);
  ASSERT_TRUE(child.WaitForReports(1));
  ASSERT_TRUE(child.WaitForReports(child.reports().find(';') + 2)) << child.reports();  // "pid;+"
  const pid_t job = JobOf(child);
  std::string expected = child.reports();

  child.Type("\x03");
  expected += "03,";
  ASSERT_TRUE(child.WaitForReports(expected.size())) << child.reports();
  EXPECT_EQ(child.reports(), expected);

  child.Type("\x1a");
  expected += "S";
  ASSERT_TRUE(child.WaitForReports(expected.size())) << child.reports();
  EXPECT_EQ(child.reports(), expected);  // stopped, no key read
  EXPECT_TRUE(WaitUntilGivenBack(child));
  AnsiInterpreter stopped = Shown(child);
  EXPECT_FALSE(stopped.alt_screen());
  EXPECT_TRUE(stopped.cursor_visible());
  EXPECT_FALSE(stopped.mode(1007));
  EXPECT_TRUE(child.SettingsRestored());

  const size_t before_continue = child.output().size();
  kill(job, SIGCONT);
  expected += "W";
  ASSERT_TRUE(child.WaitForReports(expected.size())) << child.reports();
  EXPECT_EQ(child.reports(), expected);
  child.Type("a");
  expected += "61,";  // the frame is drawn before the next key is waited for
  ASSERT_TRUE(child.WaitForReports(expected.size())) << child.reports();
  EXPECT_TRUE(WaitUntilShownAgain(child, before_continue));
  // What was written after the continue is the whole frame, on the alternate screen again.
  AnsiInterpreter after(80, 25);
  after.Feed(child.output().substr(before_continue));
  EXPECT_TRUE(after.alt_screen());
  EXPECT_TRUE(after.mode(1007));
  EXPECT_EQ(after.PcCell(10, 5, {16, true}), (Cell{0xC9, 0x1F}));
  EXPECT_EQ(after.PcCell(12, 6, {16, true}), (Cell{'Q', 0x4E}));
  EXPECT_TRUE(child.Raw());
  kill(job, SIGKILL);
  child.Finish();
}

TEST(TtySignalsTest, SuspendGivesTheTerminalBackAndResumeTakesItAgainWithTheWholeFrame) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    terminal->Present(Window(), {});
    terminal->Suspend();
    Report(report, "s");
    if (terminal->WaitForInput(-1) != InputWait::kReady) return 2;  // the test has looked
    uint8_t byte;
    terminal->ReadInput(&byte, 1);
    terminal->Resume();
    terminal->Present(Window(), {});
    Report(report, "r");
    terminal->WaitForInput(-1);
    return 0;
  });
  ASSERT_TRUE(child.WaitForReports(1));
  EXPECT_TRUE(WaitUntilGivenBack(child));
  EXPECT_FALSE(Shown(child).alt_screen());
  EXPECT_TRUE(child.SettingsRestored());
  const size_t before_resume = child.output().size();
  child.Type("\r");  // a whole line: the terminal is in its cooked mode now
  ASSERT_TRUE(child.WaitForReports(2)) << child.reports();
  EXPECT_TRUE(WaitUntilShownAgain(child, before_resume));
  const AnsiInterpreter term = Shown(child);
  EXPECT_TRUE(term.alt_screen());
  EXPECT_EQ(term.PcCell(12, 6, {16, true}), (Cell{'Q', 0x4E}));
  EXPECT_TRUE(child.Raw());
  child.Type("x");
  EXPECT_TRUE(WIFEXITED(child.Finish()));
}

}  // namespace
}  // namespace quire
