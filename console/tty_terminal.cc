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
#include <variant>
#include <vector>

#include "console/glyph_table.h"
#include "console/present.h"
#include "console/rendition.h"
#include "console/terminal_handback.h"
#include "console/tty_modes.h"

namespace quire {
namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// DECRQM for synchronized output; the answer comes among the keys.
constexpr std::string_view kAskSynchronizedOutput = "\x1b[?2026$p";

// Whether the terminal is asked if it holds frames back: only where terminfo did not say so, and
// only a terminal that reads the question without showing it.
bool AsksSynchronizedOutput(const TerminalCaps& caps) {
  return caps.mode_queries && !caps.synchronized_output;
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

// The note for a terminal too small for the screen, in lines as wide as the terminal, broken
// between words, so that even a narrow one says what size is needed.
std::vector<std::string> TooSmallNote(int columns) {
  const std::string_view words[] = {"Quire", "needs", "at", "least", "80", "x", "24"};
  const size_t width = static_cast<size_t>(std::max(columns, 1));
  std::vector<std::string> lines(1);
  for (const std::string_view word : words) {
    std::string& line = lines.back();
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word.substr(0, width);
  }
  return lines;
}

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// With standard input a pipe or a file, as in `make | quire`, the keys come from the terminal
// the reader runs in, as a pager takes them: /dev/tty becomes standard input, so that raw mode,
// the signal handlers' restore and a program the reader runs all meet the terminal there.
bool KeysFromControllingTerminal() {
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  const bool taken = isatty(tty) == 1 && dup2(tty, kIn) == kIn;
  const int saved = errno;
  close(tty);
  errno = saved;
  return taken;
}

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
  if (!isatty(kOut)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  TerminalCaps caps = CapsOfThisTerminal();
  if (!caps.places_cursor) {
    const char* term = std::getenv("TERM");
    error = std::string("this terminal (TERM=") + (term != nullptr ? term : "");
    error += ") cannot show a full screen";
    return nullptr;
  }
  if (!isatty(kIn) && !KeysFromControllingTerminal()) {
    error = SystemError("standard input is not a terminal, and /dev/tty cannot be opened");
    return nullptr;
  }
  termios found{};
  if (tcgetattr(kIn, &found) != 0) {
    error = SystemError("cannot read the terminal's settings");
    return nullptr;
  }
  std::array<int, 2> wake{};
  if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    error = SystemError("cannot make a pipe");
    return nullptr;
  }
  std::unique_ptr<TtyTerminal> terminal(new TtyTerminal(std::move(caps), wake[0], wake[1]));
  TtyModes modes;
  modes.found = found;
  modes.raw = RawMode(found);
  // The first take asks how the terminal has what the reader changes; later takes only save it.
  const std::string first_start = FirstStartBytes(terminal->caps_);
  modes.start = first_start;
  modes.restore = terminal->restore_bytes_;
  modes.wake_write = wake[1];
  if (!TakeTerminal(modes)) {
    error = errno == EBUSY ? "the terminal is in use already" : SystemError("cannot switch the terminal to raw mode");
    terminal->open_ = false;
    return nullptr;
  }
  SetModeBytes(terminal->start_bytes_, terminal->restore_bytes_);
  // Asked once, never waited for: the first frame goes out at once, and the answer, when one
  // comes, switches synchronized output on for the frames after it (TakeReport).
  if (AsksSynchronizedOutput(terminal->caps_)) {
    terminal->asked_synchronized_output_ = true;
    WriteAll(kAskSynchronizedOutput);
  }
  return terminal;
}

TtyTerminal::TtyTerminal(TerminalCaps caps, int wake_read, int wake_write)
    : caps_(std::move(caps)),
      wake_fd_(wake_read),
      wake_write_(wake_write),
      start_bytes_(StartBytes(caps_)),
      restore_bytes_(RestoreBytes(caps_, found_)) {}

TtyTerminal::~TtyTerminal() {
  if (open_) ReleaseTerminal();
  close(wake_fd_);
  close(wake_write_);
}

void TtyTerminal::Suspend() { GiveBack(); }

// The terminal gets its own cursor style back with the rest; the reader sets its own again at the
// next frame that shows the cursor.
void TtyTerminal::GiveBack() {
  SuspendTerminal();
  if (found_.cursor_style_changed) {
    found_.cursor_style_changed = false;
    UpdateRestoreBytes();
  }
}

void TtyTerminal::Resume() {
  ResumeTerminal(false);
  Invalidate();
}

// As Ctrl-Z would in the terminal's own modes: SIGTSTP to the reader's process group, whose
// handler gives the terminal back and stops; when continued, it takes the terminal again and asks
// for the whole frame through the wake pipe, before the kill returns.
void TtyTerminal::StopByKey() {
  kill(0, SIGTSTP);
  Invalidate();
}

void TtyTerminal::TakeReport(const TerminalReport& report) {
  if (found_.Take(report)) {
    UpdateRestoreBytes();
    return;
  }
  const ModeReport* mode = std::get_if<ModeReport>(&report);
  if (mode == nullptr || mode->mode != kSynchronizedOutputMode) return;
  if (asked_synchronized_output_ && mode->Switchable()) caps_.synchronized_output = true;
}

// The handlers of the ends hold a copy of what gives the terminal back: it follows what is known.
void TtyTerminal::UpdateRestoreBytes() {
  restore_bytes_ = RestoreBytes(caps_, found_);
  SetModeBytes(start_bytes_, restore_bytes_);
}

void TtyTerminal::HandToProgram() {
  SignalsForProgram(true);
  GiveBack();
  WriteAll("\x1b[H\x1b[2J");
}

void TtyTerminal::TakeFromProgram() {
  SignalsForProgram(false);
  Resume();
}

void TtyTerminal::WriteLine(std::string_view text) {
  const GlyphTable glyphs(caps_);
  std::string bytes;
  bool in_acs = false;
  for (const char c : text) {
    const Glyph& glyph = glyphs[static_cast<uint8_t>(c)];
    if (glyph.acs != in_acs) {
      if (glyph.acs && bytes.empty()) bytes += caps_.enable_acs;
      bytes += glyph.acs ? caps_.enter_acs : caps_.exit_acs;
      in_acs = glyph.acs;
    }
    bytes += glyph.text;
  }
  if (in_acs) bytes += caps_.exit_acs;
  bytes += "\r\n";
  WriteAll(bytes);
}

void TtyTerminal::AwaitKeyOver(int x, int y, uint8_t attr, std::string_view text) {
  const TerminalSize size = Size();
  std::string place = "\x1b[";
  place += std::to_string(std::clamp(y, 1, size.rows));
  place += ';';
  place += std::to_string(std::clamp(x, 1, size.columns));
  place += 'H';
  std::string bytes = place;
  AppendSgr(bytes, std::nullopt, RenditionFor(attr, true, caps_.colours), caps_);
  bytes += text;
  bytes += "\x1b[0m";
  WriteAll(bytes);
  RawInputOnly(true);
  for (;;) {
    std::array<pollfd, 2> fds = {{{kIn, POLLIN, 0}, {wake_fd_, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      BreakEnd();
    }
    TakeWakeBytes();
    redraw_woken_ = false;  // the whole frame follows anyway once the reader has the terminal again
    if ((fds[0].revents & POLLIN) != 0) break;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) BreakEnd();
  }
  DropInput();
  RawInputOnly(false);
  // The message goes before the reader takes the screen back, so that the shell's screen never
  // shows it once the reader has ended.
  WriteAll(place + std::string(text.size(), ' '));
}

// Reads what the key sent, the rest of an escape sequence included: the key is one key, however
// many bytes it took.
void TtyTerminal::DropInput() {
  std::array<uint8_t, 256> bytes{};
  pollfd in{kIn, POLLIN, 0};
  do {
    if (read(kIn, bytes.data(), bytes.size()) <= 0) return;
  } while (poll(&in, 1, 25) > 0 && (in.revents & POLLIN) != 0);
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
  if (writer_.cursor_style_set && !found_.cursor_style_changed) {
    found_.cursor_style_changed = true;
    UpdateRestoreBytes();
  }
}

// A terminal shrunk below the screen would scroll or fold what is sent to it: it gets a plain
// note instead until it is large enough again, when the whole frame is sent.
void TtyTerminal::ShowTooSmall(TerminalSize size) {
  if (!shown_ && too_small_shown_) return;
  shown_.reset();
  too_small_shown_ = true;
  const std::vector<std::string> lines = TooSmallNote(size.columns);
  const int first_row = std::max(1, (size.rows - static_cast<int>(lines.size())) / 2 + 1);
  std::string bytes = "\x1b[0m\x1b[2J";
  for (size_t i = 0; i < lines.size() && first_row + static_cast<int>(i) <= size.rows; ++i) {
    const int col = std::max(1, (size.columns - static_cast<int>(lines[i].size())) / 2 + 1);
    bytes += "\x1b[";
    bytes += std::to_string(first_row + static_cast<int>(i));
    bytes += ';';
    bytes += std::to_string(col);
    bytes += 'H';
    bytes += lines[i];
  }
  bytes += "\x1b[?25l";
  WriteAll(bytes);
}

// Empties the pipe the signal handlers write to, noting what they asked for.
void TtyTerminal::TakeWakeBytes() {
  std::array<char, 64> bytes{};
  ssize_t n;
  while ((n = read(wake_fd_, bytes.data(), bytes.size())) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[static_cast<size_t>(i)] == kWakeChildEnded) {
        child_ended_woken_ = true;
      } else {
        redraw_woken_ = true;
      }
    }
  }
}

// A change of size first: the whole frame is owed. The end of a child is reported on its own, so
// that it is collected, and never taken for a change of size.
std::optional<InputWait> TtyTerminal::TakeWake() {
  if (redraw_woken_) {
    redraw_woken_ = false;
    shown_.reset();  // the terminal may have rearranged what it shows
    too_small_shown_ = false;
    return InputWait::kResized;
  }
  if (child_ended_woken_) {
    child_ended_woken_ = false;
    return InputWait::kChildEnded;
  }
  return std::nullopt;
}

InputWait TtyTerminal::WaitForInput(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    if (const std::optional<InputWait> woken = TakeWake()) return *woken;
    std::array<pollfd, 2> fds = {{{kIn, POLLIN, 0}, {wake_fd_, POLLIN, 0}}};
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(left, 0));
    }
    const int ready = poll(fds.data(), fds.size(), wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) BreakEnd();
    TakeWakeBytes();
    if (const std::optional<InputWait> woken = TakeWake()) return *woken;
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

void TtyTerminal::Bell() { WriteAll("\a"); }

void TtyTerminal::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace quire
