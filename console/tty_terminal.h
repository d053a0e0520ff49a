// The real terminal: the screen presented on standard output, keys read raw from standard input
// (from /dev/tty, made standard input, where standard input is no terminal).
//
// While it is open the terminal is in raw mode (no echo, no line editing, keys such as Ctrl-C
// arrive as bytes) on the alternate screen with the cursor hidden, and no mouse reports, paste
// markers or focus events are asked for, whatever a program the reader ran left on. It is given
// back as it was at every end: when the object goes, at std::exit, on SIGINT, SIGTERM or SIGHUP
// from outside (the break end: the exit routines run, "^C" is written and the exit code is 255),
// when input ends for good (as SIGHUP), and on a crash signal (which then takes its default
// action).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/present.h"
#include "console/terminal_handback.h"
#include "console/terminal.h"
#include "console/terminal_caps.h"

namespace quire {

class TtyTerminal : public Terminal {
 public:
  // Takes over the terminal. Fails, with a message in `error` and nothing written, when standard
  // output is not a terminal, when terminfo says the terminal cannot place its cursor, when
  // standard input is not a terminal and no /dev/tty can stand in for it, or when one is open
  // already.
  static std::unique_ptr<TtyTerminal> Open(std::string& error);
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  // What terminfo says of the terminal, its key strings among it.
  const TerminalCaps& caps() const { return caps_; }

  TerminalSize Size() const override;
  int ColourCount() const override { return caps_.colours; }
  void Present(const Frame& frame, std::span<const ScrollOp> scrolls) override;
  void Invalidate() override { shown_.reset(); }
  InputWait WaitForInput(int timeout_ms) override;
  size_t ReadInput(uint8_t* buffer, size_t size) override;
  void Sleep(int milliseconds) override;
  void Bell() override;
  // A look is a poll and a read of the wake pipe: output that looks at every line would spend
  // half its time there.
  std::chrono::microseconds InputLookInterval() const override { return std::chrono::milliseconds(1); }
  const TerminalKeys* KeyStrings() const override { return caps_.own_key_strings ? &caps_.keys : nullptr; }
  void StopByKey() override;
  // A DECRPM answer saying that the terminal has synchronized output switches it on.
  void TakeReport(const TerminalReport& report) override;
  void Suspend() override;
  void Resume() override;
  void HandToProgram() override;
  void TakeFromProgram() override;
  void WriteLine(std::string_view text) override;
  void AwaitKeyOver(int x, int y, uint8_t attr, std::string_view text) override;

 private:
  TtyTerminal(TerminalCaps caps, int wake_read, int wake_write);
  void TakeWakeBytes();
  std::optional<InputWait> TakeWake();
  void DropInput();
  void ShowTooSmall(TerminalSize size);
  void GiveBack();
  void UpdateRestoreBytes();

  TerminalCaps caps_;
  int wake_fd_;     // read end of the pipe the signal handlers write to (tty_modes.h)
  int wake_write_;
  bool redraw_woken_ = false;       // a change of size or a continue is still to be reported
  bool child_ended_woken_ = false;  // the end of a child is still to be reported
  FoundModes found_;  // what the terminal said of itself, and what the reader changed
  std::string start_bytes_;    // what Open and every take after a hand-over or a stop switch on
  std::string restore_bytes_;  // what every end switches off
  bool open_ = true;
  std::optional<Frame> shown_;  // what the terminal shows; nothing when it is not known
  WriterState writer_;          // what the bytes sent leave it in, beyond the picture
  bool too_small_shown_ = false;  // the note for a too small terminal is on it
  bool asked_synchronized_output_ = false;  // DECRQM for mode 2026 was sent
};

}  // namespace quire
