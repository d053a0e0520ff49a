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
#include "tests/support/ansi_interpreter.h"

namespace quire {
namespace {

using testing::AnsiInterpreter;

// A child process on a terminal of its own (a pseudo-terminal of 80 x 25): the test reads what
// it writes there and what it reports on a pipe, and can type, resize, signal or hang up.
class PtyChild {
 public:
  // `controlling`: the terminal is the child's controlling terminal, as for a login, so it gets
  // SIGWINCH and SIGHUP from it.
  PtyChild(const std::function<int(int report)>& body, bool controlling = true) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &original_);
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ == 0) RunChild(body, controlling, report);
    close(report[1]);
    report_ = report[0];
    fcntl(master_, F_SETFL, O_NONBLOCK);
    fcntl(report_, F_SETFL, O_NONBLOCK);
  }

  ~PtyChild() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {master_, slave_, report_}) {
      if (fd >= 0) close(fd);
    }
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  const std::string& output() const { return output_; }
  const std::string& reports() const { return reports_; }

  // Reads on until the child has reported `count` bytes in all; false after 10 seconds.
  bool WaitForReports(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reports_.size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Pump(20);
    }
    return true;
  }

  // Reads on until the child has ended; its wait status, or -1 after 10 seconds.
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended_) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      Pump(20);
      if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    }
    Pump(0);
    return status_;
  }

  void Type(std::string_view bytes) { [[maybe_unused]] auto n = write(master_, bytes.data(), bytes.size()); }
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // Whether the terminal's settings are back as they were before the child started.
  bool SettingsRestored() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_iflag == original_.c_iflag && now.c_oflag == original_.c_oflag &&
           now.c_cflag == original_.c_cflag && now.c_lflag == original_.c_lflag &&
           now.c_cc[VMIN] == original_.c_cc[VMIN] && now.c_cc[VTIME] == original_.c_cc[VTIME];
  }

 private:
  [[noreturn]] void RunChild(const std::function<int(int)>& body, bool controlling, const int report[2]) {
    close(master_);
    close(report[0]);
    if (controlling) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
    }
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    close(slave_);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("NO_COLOR");
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    _exit(body(report[1]));
  }

  void Pump(int timeout_ms) {
    std::array<pollfd, 2> fds = {{{master_, POLLIN, 0}, {report_, POLLIN, 0}}};
    poll(fds.data(), fds.size(), timeout_ms);
    char buffer[4096];
    ssize_t n;
    while (master_ >= 0 && (n = read(master_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<size_t>(n));
    while ((n = read(report_, buffer, sizeof buffer)) > 0) reports_.append(buffer, static_cast<size_t>(n));
  }

  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  pid_t pid_ = -1;
  termios original_{};
  std::string output_;
  std::string reports_;
  bool ended_ = false;
  int status_ = 0;
};

void Report(int fd, std::string_view what) { [[maybe_unused]] auto n = write(fd, what.data(), what.size()); }

// A frame with colours and every kind of frame line, as the information window has them.
Frame Window() {
  Frame frame(25);
  const uint8_t edges[] = {0xC9, 0xCD, 0xCD, 0xBB, 0xDA, 0xC4, 0xBF};
  for (int i = 0; i < 7; ++i) frame.at(10 + i, 5) = {edges[i], 0x1F};
  const std::string text = "Quire";
  for (size_t i = 0; i < text.size(); ++i) frame.at(12 + static_cast<int>(i), 6) = {static_cast<uint8_t>(text[i]), 0x4E};
  frame.cursor_visible = true;
  frame.cursor_x = 14;
  frame.cursor_y = 6;
  return frame;
}

std::unique_ptr<TtyTerminal> OpenOrReport(int report) {
  std::string error;
  std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
  if (!terminal) Report(report, "open failed: " + error);
  return terminal;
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
  const size_t leave = out.find("\x1b[?1l");  // the restore switches keypad transmit off first
  ASSERT_NE(leave, std::string::npos);
  AnsiInterpreter term(80, 25);
  term.Feed(out.substr(0, leave));
  EXPECT_TRUE(term.alt_screen());
  EXPECT_TRUE(term.keypad_transmit());
  EXPECT_TRUE(term.meta_sends_escape());  // an xterm sends Alt keys as Esc prefixes meanwhile
  EXPECT_EQ(term.PcCell(10, 5, {16, true}), (Cell{0xC9, 0x1F}));
  EXPECT_EQ(term.PcCell(16, 5, {16, true}), (Cell{0xBF, 0x1F}));
  EXPECT_EQ(term.PcCell(12, 6, {16, true}), (Cell{'Q', 0x4E}));
  EXPECT_EQ(term.cursor_x(), 14);
  term.Feed(out.substr(leave));
  EXPECT_FALSE(term.alt_screen());
  EXPECT_FALSE(term.keypad_transmit());
  EXPECT_FALSE(term.meta_sends_escape());
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_TRUE(term.autowrap());
  EXPECT_EQ(term.sgr(), testing::Sgr{});
  EXPECT_EQ(term.cursor_shape(), 0);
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

int g_report = -1;
void SayExitRoutineRan() { Report(g_report, "R"); }

// Opens, shows a frame, reports "+" and waits for keys without end.
int WaitForever(int report) {
  g_report = report;
  RegisterExitRoutine(SayExitRoutineRan);
  std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
  if (!terminal) return 1;
  terminal->Present(Window(), {});
  Report(report, "+");
  for (;;) {
    if (terminal->WaitForInput(-1) == InputWait::kReady) {
      uint8_t buffer[16];
      terminal->ReadInput(buffer, sizeof buffer);
    }
  }
}

TEST(TtyTerminalTest, AnInterruptFromOutsideIsTheBreakEnd) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtyChild child(WaitForever);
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
    PtyChild child(WaitForever, controlling);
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

// Runs `body` in a child with standard input and output as given; what it reports.
std::string OpenWith(const char* in, const char* out) {
  PtyChild child([&](int report) {
    if (in != nullptr) dup2(open(in, O_RDONLY), STDIN_FILENO);
    if (out != nullptr) dup2(open(out, O_WRONLY), STDOUT_FILENO);
    std::string error;
    const std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
    Report(report, terminal ? "opened" : error);
    return 0;
  });
  child.Finish();
  return child.reports();
}

TEST(TtyTerminalTest, OpenNeedsATerminalOnBothSides) {
  EXPECT_EQ(OpenWith(nullptr, "/dev/null"), "standard output is not a terminal");
  EXPECT_EQ(OpenWith("/dev/null", nullptr), "standard input is not a terminal");
  EXPECT_EQ(OpenWith(nullptr, nullptr), "opened");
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
