// A child process on a pseudo-terminal of its own, for the tests of the real terminal: the test
// reads what the child writes there and what it reports on a pipe, and can type, resize, signal,
// stop or hang up.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/exit_routines.h"
#include "console/frame.h"
#include "console/tty_terminal.h"

namespace quire::pty {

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

  // Reads what is there to read now.
  void Drain() { Pump(0); }
  // Reads on until `written` holds for what the child wrote from `from` on; false after 10
  // seconds. What the child wrote before it reported may still be on its way through the
  // pseudo-terminal when the report arrives: a test waits for what it means to look at.
  bool WaitForOutput(size_t from, const std::function<bool(std::string_view)>& written) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Pump(0);
    while (!written(std::string_view(output_).substr(std::min(from, output_.size())))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Pump(10);
    }
    return true;
  }
  // Waits for the child to stop (true) or to go on after a stop (false); false after 10 seconds
  // without either.
  bool WaitForStop() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      Pump(10);
      if (waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status)) return true;
    }
    return false;
  }
  // Whether the terminal is in raw mode now: no echo, no line editing.
  bool Raw() const {
    termios now{};
    tcgetattr(slave_, &now);
    return (now.c_lflag & (ICANON | ECHO)) == 0;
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

inline void Report(int fd, std::string_view what) { [[maybe_unused]] auto n = write(fd, what.data(), what.size()); }

// A frame with colours and every kind of frame line, as the information window has them.
inline Frame Window() {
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

inline std::unique_ptr<TtyTerminal> OpenOrReport(int report) {
  std::string error;
  std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
  if (!terminal) Report(report, "open failed: " + error);
  return terminal;
}


// Where the exit routine of ShowAndWait reports: set in the child only.
inline int g_report = -1;
inline void SayExitRoutineRan() { Report(g_report, "R"); }

// Opens, shows a frame, reports "+" and waits for keys without end; reports "W" each time the
// terminal asks for the whole frame again, and shows it.
inline int ShowAndWait(int report) {
  g_report = report;
  RegisterExitRoutine(SayExitRoutineRan);
  std::unique_ptr<TtyTerminal> terminal = OpenOrReport(report);
  if (!terminal) return 1;
  terminal->Present(Window(), {});
  Report(report, "+");
  for (;;) {
    const InputWait wait = terminal->WaitForInput(-1);
    if (wait == InputWait::kResized) {
      terminal->Present(Window(), {});
      Report(report, "W");
    } else if (wait == InputWait::kReady) {
      uint8_t buffer[16];
      terminal->ReadInput(buffer, sizeof buffer);
    }
  }
}

// The reader as a shell runs a job: in a process group of its own, in the terminal's foreground,
// under a parent in the same session, so that a stop signal really stops it. The parent reports
// the job's pid first, then "S" at each stop.
template <int (*kBody)(int)>
int AsAJob(int report) {
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    while (tcgetpgrp(STDIN_FILENO) != getpgrp()) usleep(1000);
    _exit(kBody(report));
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  Report(report, std::to_string(job) + ";");
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) return 1;
    if (WIFSTOPPED(status)) {
      Report(report, "S");
      continue;
    }
    return 0;
  }
}

}  // namespace quire::pty
