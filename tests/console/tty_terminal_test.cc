#include "console/tty_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "console/exit_routines.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "tests/console/pty_child.h"
#include "tests/support/ansi_interpreter.h"

namespace quire {
namespace {

using namespace pty;
using testing::AnsiInterpreter;

// Where the end's restore begins in what a child wrote: at its switch to the normal cursor keys,
// the first after the frame (whose text holds "Quire").
size_t RestoreAt(const std::string& out) { return out.find("\x1b[?1l", out.find("Quire")); }

// What a program the reader ran writes to the terminal, byte for byte.
void WriteAsAProgram(std::string_view bytes) {
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
}

// The line a program is announced with shows each code page 437 byte by its glyph: a control code
// by its picture, never sent.
TEST(TtyTerminalTest, ALineWrittenWhileAProgramHasTheTerminalShowsGlyphsOnly) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    terminal->HandToProgram();
    terminal->WriteLine("Executing \x82\x1b[31m\x01");
    terminal->TakeFromProgram();
    return 0;
  });
  const int status = child.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << child.reports();
  const std::string out = child.output();
  EXPECT_NE(out.find("Executing \xC3\xA9\xE2\x86\x90[31m\xE2\x98\xBA\r"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b[31m"), std::string::npos);
}

TEST(TtyTerminalTest, PresentsOnTheAlternateScreenAndGivesTheTerminalBack) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    terminal->Present(Window(), {});
    terminal.reset();
    Report(1, "after");
    return 0;
  });
  ASSERT_TRUE(child.started());
  const int status = child.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.reports();

  // The picture as it stood before the terminal was given back, then after.
  const std::string& out = child.output();
  const size_t leave = RestoreAt(out);
  ASSERT_NE(leave, std::string::npos);
  AnsiInterpreter term(80, 25);
  term.Feed(out.substr(0, leave));
  EXPECT_TRUE(term.alt_screen());
  EXPECT_TRUE(term.keypad_transmit());
  EXPECT_TRUE(term.meta_sends_escape());  // an xterm sends Alt keys as Esc prefixes meanwhile
  EXPECT_TRUE(term.mode(1007));     // and the wheel as Up and Down
  EXPECT_EQ(term.PcCell(10, 5, {16, true}), (Cell{0xC9, 0x1F}));
  EXPECT_EQ(term.PcCell(16, 5, {16, true}), (Cell{0xBF, 0x1F}));
  EXPECT_EQ(term.PcCell(12, 6, {16, true}), (Cell{'Q', 0x4E}));
  EXPECT_EQ(term.cursor_x(), 14);
  term.Feed(out.substr(leave));
  EXPECT_FALSE(term.alt_screen());
  EXPECT_FALSE(term.keypad_transmit());
  EXPECT_FALSE(term.meta_sends_escape());
  EXPECT_FALSE(term.mode(1007));
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_TRUE(term.autowrap());
  EXPECT_EQ(term.sgr(), testing::Sgr{});
  // The frame showed the cursor in the reader's style; no answer told the terminal's own, so it
  // gets the style its terminfo entry gives back (xterm-256color's Se: a steady block).
  EXPECT_EQ(term.cursor_shape(), 2);
  EXPECT_TRUE(term.unknown().empty()) << term.unknown()[0];
  EXPECT_NE(term.RowText(term.cursor_y()).find("after"), std::string::npos);
  EXPECT_TRUE(child.SettingsRestored());
}

TtyTerminal* g_kept = nullptr;  // reachable, so a leak check does not count it

TEST(TtyTerminalTest, StdExitGivesTheTerminalBack) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    terminal->Present(Window(), {});
    g_kept = terminal.release();
    std::exit(3);
  });
  ASSERT_TRUE(child.started());
  const int status = child.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << child.reports();
  AnsiInterpreter term(80, 25);
  term.Feed(child.output());
  EXPECT_FALSE(term.alt_screen());
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_TRUE(child.SettingsRestored());
}

TEST(TtyTerminalTest, AnInterruptFromOutsideIsTheBreakEnd) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtyChild child(ShowAndWait);
    ASSERT_TRUE(child.WaitForReports(1)) << child.reports();
    ASSERT_EQ(child.reports(), "+");
    kill(child.pid(), signal_number);
    const int status = child.Finish();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(child.reports(), "+R");  // the exit routine ran, once
    AnsiInterpreter term(80, 25);
    term.Feed(child.output());
    EXPECT_FALSE(term.alt_screen());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_TRUE(child.output().ends_with("^C\r\r\n")) << "the terminal adds a CR to the line end";
    EXPECT_TRUE(child.SettingsRestored());
  }
}

TEST(TtyTerminalTest, ACrashGivesTheTerminalBackAndStillKills) {
  const struct {
    int signal_number;
    void (*crash)();
  } cases[] = {{SIGSEGV, [] { raise(SIGSEGV); }}, {SIGABRT, [] { std::abort(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    PtyChild child([&c](int report) {
      std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
      if (!terminal) return 1;
      terminal->Present(Window(), {});
      c.crash();
      return 0;
    });
    const int status = child.Finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << child.reports();
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    AnsiInterpreter term(80, 25);
    term.Feed(child.output());
    EXPECT_FALSE(term.alt_screen());
    EXPECT_TRUE(child.SettingsRestored());
  }
}

TEST(TtyTerminalTest, AHangUpEndsTheProgramAsTheBreakEndDoes) {
  for (const bool controlling : {true, false}) {
    SCOPED_TRACE(controlling ? "SIGHUP from the terminal" : "input ends");
    PtyChild child(ShowAndWait, controlling);
    ASSERT_TRUE(child.WaitForReports(1)) << child.reports();
    child.HangUp();
    const int status = child.Finish();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(child.reports(), "+R");
  }
}

TEST(TtyTerminalTest, KeysArriveRawAndAChangeOfSizeIsReported) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    Report(report, terminal->WaitForInput(30) == InputWait::kTimeout ? "timeout," : "no timeout,");
    Report(report, "+");
    std::string keys;
    while (keys.size() < 3) {
      if (terminal->WaitForInput(-1) != InputWait::kReady) return 2;
      uint8_t buffer[16];
      const size_t n = terminal->ReadInput(buffer, sizeof buffer);
      keys.append(reinterpret_cast<const char*>(buffer), n);
    }
    Report(report, keys == "\x03q\r" ? "keys," : "wrong keys,");
    if (terminal->WaitForInput(-1) != InputWait::kResized) return 3;
    const TerminalSize size = terminal->Size();
    Report(report, std::to_string(size.columns) + "x" + std::to_string(size.rows));
    return 0;
  });
  ASSERT_TRUE(child.WaitForReports(std::string("timeout,+").size())) << child.reports();
  child.Type("\x03q\r");
  ASSERT_TRUE(child.WaitForReports(std::string("timeout,+keys,").size())) << child.reports();
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 30;
  ioctl(child.master(), TIOCSWINSZ, &size);
  const int status = child.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(child.reports(), "timeout,+keys,100x30");
}

// Reads on until the child has written `text` after the first `from` bytes; false after 10
// seconds.
bool WaitForOutput(PtyChild& child, std::string_view text, size_t from = 0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (child.output().find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(10000);
    child.Drain();
  }
  return true;
}

constexpr int kForeignInputModes[] = {9, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1015, 1016, 2004};

// A program that switched on mouse reports, paste markers and focus events and ended without
// switching them off leaves none of them on once the reader has the terminal again, and nothing
// switched on in the meantime survives the end. While the program has the terminal, the wheel is
// the terminal's own again.
TEST(TtyTerminalTest, InputModesAProgramLeftOnAreSwitchedOffAtTheTakeAndAtTheEnd) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    if (!terminal) return 1;
    terminal->Present(Window(), {});
    terminal->HandToProgram();
    WriteAsAProgram("program:\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[?2004h\x1b[?1004h\x1b[?1h");
    terminal->TakeFromProgram();
    terminal->Present(Window(), {});
    Report(report, "+");
    if (terminal->WaitForInput(-1) != InputWait::kReady) return 2;
    WriteAsAProgram("\x1b[?1002h\x1b[?1005h\x1b[?2004h");
    return 0;
  });
  ASSERT_TRUE(child.WaitForReports(1)) << child.reports();
  // The frame after the program, whole: its text written after the program's bytes.
  ASSERT_TRUE(child.WaitForOutput(0, [](std::string_view out) {
    const size_t program = out.find("program:");
    return program != std::string_view::npos && out.find("Quire", program) != std::string_view::npos;
  })) << child.output();
  const std::string taken = child.output();
  const size_t program = taken.find("program:");
  ASSERT_NE(program, std::string::npos);
  AnsiInterpreter term(80, 25);
  term.Feed(taken.substr(0, program));
  EXPECT_FALSE(term.alt_screen());
  EXPECT_FALSE(term.mode(1007));
  EXPECT_FALSE(term.meta_sends_escape());
  term.Feed(taken.substr(program));
  EXPECT_TRUE(term.alt_screen());
  for (const int mode : kForeignInputModes) {
    EXPECT_FALSE(term.mode(mode)) << "after the take, mode " << mode;
  }
  EXPECT_TRUE(term.mode(1007));
  EXPECT_TRUE(term.keypad_transmit());
  EXPECT_EQ(term.PcCell(12, 6, {16, true}), (Cell{'Q', 0x4E}));

  child.Type("x");
  const int status = child.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << child.reports();
  term.Feed(child.output().substr(taken.size()));
  for (const int mode : kForeignInputModes) {
    EXPECT_FALSE(term.mode(mode)) << "after the end, mode " << mode;
  }
  EXPECT_FALSE(term.mode(1007));
  EXPECT_FALSE(term.keypad_transmit());
  EXPECT_FALSE(term.alt_screen());
}

// Outside the xterm family neither "meta sends escape" nor alternate scroll is asked for, and a
// terminal that may show a question it does not know (the Linux console) is not asked one; the
// modes a program may leave on are switched off all the same.
TEST(TtyTerminalTest, TheLinuxConsoleIsAskedNothingButStillHasTheModesSwitchedOff) {
  PtyChild child([](int report) {
    setenv("TERM", "linux", 1);
    std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
    return terminal ? 0 : 1;
  });
  const int status = child.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.reports();
  const std::string& out = child.output();
  EXPECT_EQ(out.find("$p"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1007h"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1036h"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?2026"), std::string::npos);
  EXPECT_TRUE(out.starts_with("\x1b[?9l\x1b[?1000l")) << out;
  const size_t end = out.find("\x1b[?9l", 1);
  ASSERT_NE(end, std::string::npos);
  EXPECT_NE(out.find("\x1b[?2004l\x1b[?1004l\x1b[?1l", end), std::string::npos);
}

// An xterm whose terminfo entry does not say whether it holds frames back is asked (DECRQM) at
// the start, without waiting: the first frame goes out at once. The answer comes among the keys
// and is no key; when it says the mode is there, the frames after it are held back whole.
TEST(TtyTerminalTest, TheAnswerToTheQuestionForSynchronizedOutputDecidesTheFramesAfterIt) {
  for (const bool supported : {true, false}) {
    SCOPED_TRACE(supported ? "supported" : "not supported");
    PtyChild child([](int report) {
      std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
      if (!terminal) return 1;
      Screen screen(25);
      Keyboard keyboard(*terminal, screen);
      screen.PutString(1, 1, 0x1F, "first");
      Report(report, std::string(1, static_cast<char>(keyboard.KeyRead())));
      screen.PutString(1, 1, 0x1F, "second");
      Report(report, std::string(1, static_cast<char>(keyboard.KeyRead())));
      return 0;
    });
    ASSERT_TRUE(WaitForOutput(child, "first")) << child.output();
    const size_t first_frame = child.output().size();
    EXPECT_NE(child.output().find("\x1b[?2026$p"), std::string::npos);
    EXPECT_EQ(child.output().find("\x1b[?2026h"), std::string::npos);
    child.Type(supported ? "\x1b[?2026;2$yx" : "\x1b[?2026;0$yx");
    ASSERT_TRUE(child.WaitForReports(1));
    EXPECT_EQ(child.reports(), "x");
    ASSERT_TRUE(WaitForOutput(child, "second", first_frame)) << child.output();
    const std::string second = child.output().substr(first_frame);
    const size_t text = second.find("second");
    EXPECT_EQ(second.rfind("\x1b[?2026h", text) != std::string::npos, supported) << second;
    EXPECT_EQ(second.find("\x1b[?2026l", text) != std::string::npos, supported) << second;
    child.Type("q");
    const int status = child.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(child.reports(), "xq");
  }
}

struct OpenCase {
  const char* in = nullptr;   // standard input, when not the terminal
  const char* out = nullptr;  // standard output, when not the terminal
  bool controlling = true;    // the terminal is the child's controlling terminal, its /dev/tty
  const char* term = "xterm-256color";
  const char* reported;       // "opened", or the error
};

// Runs a child on a terminal of its own with standard input and output as the case gives, which
// opens the terminal and, opened, reads one key; what it reports, and what it wrote before the
// key was typed.
struct OpenOutcome {
  std::string reports;
  std::string written;
};
OpenOutcome OpenWith(const OpenCase& c) {
  PtyChild child(
      [&](int report) {
        // A session of its own, with no controlling terminal at all, not even the test's.
        if (!c.controlling) setsid();
        if (c.in != nullptr) dup2(open(c.in, O_RDONLY), STDIN_FILENO);
        if (c.out != nullptr) dup2(open(c.out, O_WRONLY), STDOUT_FILENO);
        setenv("TERM", c.term, 1);
        std::string error;
        const std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
        Report(report, terminal ? "opened" : error);
        if (!terminal) return 0;
        uint8_t key = 0;
        while (terminal->WaitForInput(-1) != InputWait::kReady) {
        }
        if (terminal->ReadInput(&key, 1) == 1) Report(report, std::string(" ") + static_cast<char>(key));
        return 0;
      },
      c.controlling);
  OpenOutcome outcome;
  if (child.WaitForReports(1) && child.reports().starts_with("opened")) {
    outcome.written = child.output();
    child.Type("k");
    child.WaitForReports(std::string_view("opened k").size());
  }
  child.Finish();
  if (outcome.written.empty()) outcome.written = child.output();
  outcome.reports = child.reports();
  return outcome;
}

TEST(TtyTerminalTest, OpenNeedsATerminalThatPlacesItsCursorAndKeysFromOne) {
  const OpenCase cases[] = {
      {.reported = "opened k"},
      {.out = "/dev/null", .reported = "standard output is not a terminal"},
      // Standard input a pipe or a file: the keys come from /dev/tty.
      {.in = "/dev/null", .reported = "opened k"},
      {.in = "/dev/null",
       .controlling = false,
       .reported =
           "standard input is not a terminal, and /dev/tty cannot be opened: No such device or address"},
      {.term = "dumb", .reported = "this terminal (TERM=dumb) cannot show a full screen"},
      {.in = "/dev/null", .term = "dumb", .reported = "this terminal (TERM=dumb) cannot show a full screen"},
  };
  for (const OpenCase& c : cases) {
    const OpenOutcome outcome = OpenWith(c);
    const std::string what =
        std::string(c.in ? c.in : "tty") + " > " + (c.out ? c.out : "tty") + " TERM=" + c.term;
    EXPECT_EQ(outcome.reports, c.reported) << what;
    // A terminal that is not opened is sent nothing; an opened one its start.
    EXPECT_EQ(outcome.written.empty(), !std::string_view(c.reported).starts_with("opened")) << what;
  }
}

TEST(TtyTerminalTest, OnlyOneTerminalOpensAtATime) {
  PtyChild child([](int report) {
    std::unique_ptr<TtyTerminal> first = OpenOrReport(report);
    if (!first) return 1;
    std::string error;
    if (TtyTerminal::Open(error) != nullptr) return 2;
    first.reset();
    Report(report, error + ",");
    Report(report, TtyTerminal::Open(error) ? "again" : error);
    return 0;
  });
  child.Finish();
  EXPECT_EQ(child.reports(), "the terminal is in use already,again");
}

}  // namespace
}  // namespace quire

namespace quire {
namespace {

using namespace pty;

// A terminal too small for the screen gets the note, broken between words where the terminal is
// narrower than it, so that it still says the size that is needed.
TEST(TtyTerminalTest, TheNoteForATooSmallTerminalSaysTheSizeEvenWhenNarrow) {
  for (const int columns : {70, 14}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    PtyChild child([columns](int report) {
      winsize size{};
      size.ws_col = static_cast<unsigned short>(columns);
      size.ws_row = 10;
      ioctl(STDOUT_FILENO, TIOCSWINSZ, &size);
      std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
      if (!terminal) return 1;
      terminal->Present(Window(), {});
      Report(report, "+");
      return 0;
    });
    ASSERT_TRUE(child.WaitForReports(1)) << child.reports();
    child.Finish();
    const std::string out = child.output();
    const std::string shown = out.substr(0, RestoreAt(out));
    testing::AnsiInterpreter term(columns, 10);
    term.Feed(shown);
    std::string words;
    for (int y = 1; y <= 10; ++y) {
      std::string row = term.RowText(y);
      row.erase(row.find_last_not_of(' ') + 1);
      row.erase(0, row.find_first_not_of(' '));
      if (!row.empty()) words += (words.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(words, "Quire needs at least 80 x 24");
  }
}

}  // namespace
}  // namespace quire
