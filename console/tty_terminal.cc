#include "console/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "console/exit_routines.h"
#include "console/present.h"

namespace quire {
namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

constexpr std::array<int, 3> kBreakSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 6> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr size_t kHandledSignals = kBreakSignals.size() + kCrashSignals.size() + 1;  // and SIGWINCH

// What the signal handlers need to give the terminal back: the only process-wide state of the
// console. It is filled in before the handlers are installed and `armed` is set last.
struct RestoreState {
  std::atomic<bool> armed{false};
  termios saved{};
  std::array<char, 1024> bytes{};  // leaves the alternate screen, shows the cursor, resets...
  size_t size = 0;
  int wake_write = -1;  // the pipe WaitForInput watches for a change of size
  std::array<int, kHandledSignals> signals{};
  std::array<struct sigaction, kHandledSignals> previous{};
  size_t installed = 0;
  bool restores_at_exit = false;
};
RestoreState g_restore;

static_assert(std::atomic<bool>::is_always_lock_free);

void WriteRaw(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// Async-signal-safe, and does its work once however many ends pass through it.
void RestoreTerminal() {
  if (!g_restore.armed.exchange(false)) return;
  WriteRaw(kOut, g_restore.bytes.data(), g_restore.size);
  tcsetattr(kIn, TCSADRAIN, &g_restore.saved);
}

// The break end, the counterpart of Ctrl-Break on the PC.
[[noreturn]] void BreakEnd() {
  RunExitRoutines();
  RestoreTerminal();
  WriteRaw(kOut, "^C\r\n", 4);
  _exit(255);
}

void OnBreak(int) { BreakEnd(); }

// The handler is installed once only (SA_RESETHAND) and the signal not held back while it runs
// (SA_NODEFER), so raising it again takes the default action at once: the core dump stays.
void OnCrash(int signal_number) {
  RestoreTerminal();
  raise(signal_number);
}

void OnResize(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_restore.wake_write, &byte, 1);
  errno = saved_errno;
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  // A second interrupt while the first is handled waits; the end runs once either way.
  for (const int s : kBreakSignals) sigaddset(&action.sa_mask, s);
  const size_t i = g_restore.installed++;
  g_restore.signals[i] = signal_number;
  sigaction(signal_number, &action, &g_restore.previous[i]);
}

void InstallHandlers() {
  g_restore.installed = 0;
  for (const int s : kBreakSignals) Install(s, OnBreak, 0);
  for (const int s : kCrashSignals) Install(s, OnCrash, SA_RESETHAND | SA_NODEFER);
  Install(SIGWINCH, OnResize, SA_RESTART);
}

void UninstallHandlers() {
  for (size_t i = 0; i < g_restore.installed; ++i) sigaction(g_restore.signals[i], &g_restore.previous[i], nullptr);
  g_restore.installed = 0;
}

// std::exit skips the destructors of the objects on the stack; this gives the terminal back then.
void RestoreAtExit() {
  if (g_restore.restores_at_exit) return;
  g_restore.restores_at_exit = true;
  std::atexit(RestoreTerminal);
}

// The bytes that undo what Open and any frame may have left switched on.
std::string RestoreBytes(const TerminalCaps& caps) {
  std::string bytes;
  if (caps.synchronized_output) bytes += "\x1b[?2026l";
  bytes += caps.exit_acs;
  bytes += "\x1b[0m";
  if (caps.cursor_shape) bytes += "\x1b[0 q";
  bytes += "\x1b[?7h";
  bytes += caps.keypad_off;
  if (caps.meta_sends_escape) bytes += "\x1b[?1036l";
  if (caps.scroll_region) bytes += "\x1b[r";
  bytes += caps.exit_alt_screen;
  bytes += "\x1b[?25h";
  return bytes;
}

// No echo, no line editing, no signals or flow control from keys: every key arrives as its bytes.
// Reads return at once with what is there. Output processing stays, so a line end is a line end.
termios RawMode(termios mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  return mode;
}

bool NoColour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

TerminalCaps CapsOfThisTerminal() {
  TerminalSettings settings;
  settings.utf8_locale = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  settings.no_color = NoColour();
  settings.forced_colours = std::getenv("QUIRE_COLORS");
  return CapsFromTerminfo(std::getenv("TERM"), settings);
}

// What Open switches on: the alternate screen, the keypad's application mode, "meta sends
// escape" in the xterm family, and the cursor hidden.
std::string StartBytes(const TerminalCaps& caps) {
  std::string bytes = caps.enter_alt_screen + caps.keypad_on;
  if (caps.meta_sends_escape) bytes += "\x1b[?1036h";
  bytes += "\x1b[?25l";
  return bytes;
}

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Output that cannot be written for good means the terminal is gone.
void WriteAll(std::string_view bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = write(kOut, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{kOut, POLLOUT, 0};
      poll(&out, 1, -1);
    } else if (n == 0 || errno != EINTR) {
      BreakEnd();
    }
  }
}

}  // namespace

std::unique_ptr<TtyTerminal> TtyTerminal::Open(std::string& error) {
  if (g_restore.armed.load()) {
    error = "the terminal is in use already";
    return nullptr;
  }
  if (!isatty(kOut)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  if (!isatty(kIn)) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(kIn, &saved) != 0) {
    error = SystemError("cannot read the terminal's settings");
    return nullptr;
  }
  std::array<int, 2> wake{};
  if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    error = SystemError("cannot make a pipe");
    return nullptr;
  }
  TerminalCaps caps = CapsOfThisTerminal();
  const std::string restore = RestoreBytes(caps);
  g_restore.saved = saved;
  g_restore.size = std::min(restore.size(), g_restore.bytes.size());
  std::memcpy(g_restore.bytes.data(), restore.data(), g_restore.size);
  g_restore.wake_write = wake[1];

  const termios raw = RawMode(saved);
  if (tcsetattr(kIn, TCSAFLUSH, &raw) != 0) {
    error = SystemError("cannot switch the terminal to raw mode");
    close(wake[0]);
    close(wake[1]);
    return nullptr;
  }
  g_restore.armed.store(true);
  InstallHandlers();
  RestoreAtExit();
  WriteAll(StartBytes(caps));
  return std::unique_ptr<TtyTerminal>(new TtyTerminal(std::move(caps), wake[0]));
}

TtyTerminal::~TtyTerminal() {
  RestoreTerminal();
  UninstallHandlers();
  close(wake_fd_);
  close(g_restore.wake_write);
  g_restore.wake_write = -1;
}

TerminalSize TtyTerminal::Size() const {
  winsize size{};
  if (ioctl(kOut, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {80, 24};
  return {size.ws_col, size.ws_row};
}

void TtyTerminal::Present(const Frame& frame, std::span<const ScrollOp> scrolls) {
  const TerminalSize size = Size();
  if (size.columns < kScreenColumns || size.rows < frame.rows) {
    ShowTooSmall(size);
    return;
  }
  if (!shown_) writer_ = WriterState{};
  writer_.columns = size.columns;
  writer_.rows = size.rows;
  WriteAll(RenderFrame(shown_ ? &*shown_ : nullptr, frame, scrolls, caps_, writer_));
  shown_ = frame;
}

// A terminal shrunk below the screen would scroll or fold what is sent to it: it gets a plain
// note instead until it is large enough again, when the whole frame is sent.
void TtyTerminal::ShowTooSmall(TerminalSize size) {
  if (!shown_ && too_small_shown_) return;
  shown_.reset();
  too_small_shown_ = true;
  const std::string note = "Quire needs at least 80 x 24";
  const int row = std::max(1, (size.rows + 1) / 2);
  const int col = std::max(1, (size.columns - static_cast<int>(note.size())) / 2 + 1);
  WriteAll("\x1b[0m\x1b[2J\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H" +
           note.substr(0, static_cast<size_t>(std::max(size.columns, 1))) + "\x1b[?25l");
}

// Empties the pipe the SIGWINCH handler writes to; true when it held anything.
bool TtyTerminal::TakeResize() {
  std::array<char, 64> bytes{};
  bool resized = false;
  while (read(wake_fd_, bytes.data(), bytes.size()) > 0) resized = true;
  return resized;
}

InputWait TtyTerminal::WaitForInput(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    std::array<pollfd, 2> fds = {{{kIn, POLLIN, 0}, {wake_fd_, POLLIN, 0}}};
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(left, 0));
    }
    const int ready = poll(fds.data(), fds.size(), wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) BreakEnd();
    if (TakeResize()) {
      shown_.reset();  // the terminal may have rearranged what it shows
      too_small_shown_ = false;
      return InputWait::kResized;
    }
    if ((fds[0].revents & POLLIN) != 0) return InputWait::kReady;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) BreakEnd();
    if (ready == 0) return InputWait::kTimeout;
  }
}

// In raw mode a read with nothing waiting gives 0, as the end of input does. poll tells them
// apart: nothing to read, a hang-up, or "readable" (a key that came just now, or the end: a
// second read says which).
size_t TtyTerminal::ReadInput(uint8_t* buffer, size_t size) {
  if (size == 0) return 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ssize_t n = read(kIn, buffer, size);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    if (n < 0) BreakEnd();  // EIO: the terminal is gone
    pollfd in{kIn, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) return 0;
    if ((in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) BreakEnd();
  }
  BreakEnd();
}

void TtyTerminal::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace quire
