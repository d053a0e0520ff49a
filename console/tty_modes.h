// The real terminal's modes as the reader sets them and as it found them, and the signal handlers
// that give them back at every end of the program and around a stop from outside. Internal to
// the console layer (tty_terminal.cc); the only process-wide state of the console lives here,
// because signal handlers need it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string_view>

namespace quire {

// The bytes the handlers write to the wake pipe: the terminal wants the whole frame again (a change
// of size, a continue after a stop), or a child of the reader has ended.
inline constexpr char kWakeRedraw = 1;
inline constexpr char kWakeChildEnded = 2;

struct TtyModes {
  termios found{};              // as the terminal was at start, put back at every end
  termios raw{};                // the reader's
  std::string_view start;       // bytes that switch the reader's modes on (alternate screen...)
  std::string_view restore;     // bytes that switch everything off again
  int wake_write = -1;          // the wake pipe: kWakeRedraw or kWakeChildEnded is written to it
};

// Takes the modes in, switches the terminal to `raw`, writes the start bytes and installs the
// handlers. False when a terminal is in use already or raw mode cannot be set (errno says why).
bool TakeTerminal(const TtyModes& modes);
// New start and restore bytes for the terminal taken, as more becomes known of it (its answers to
// the reader's questions); the handlers never see half of them.
void SetModeBytes(std::string_view start, std::string_view restore);
// The end: gives the terminal back (once, however many ends pass through) and uninstalls the
// handlers.
void ReleaseTerminal();

// Hands the terminal over as the end does, and takes it again: for a launched program, and for a
// stop from outside. Resume writes to the wake pipe only when `wake` is set.
void SuspendTerminal();
void ResumeTerminal(bool wake);

// While a program the reader started runs, the reader treats signals as the C library's system()
// does: an interrupt or a quit typed at the terminal is the program's alone (the reader ignores
// it), and a stop or a continue acts on both at their defaults, with nothing handed over or taken
// again. The ends from outside (SIGTERM, SIGHUP) stay the reader's break end.
void SignalsForProgram(bool running);
// The program the reader has started and waits for (0: none any more): an end from outside by
// SIGTERM or SIGHUP passes the signal on to it and waits briefly for it before the reader ends.
void WatchRunningProgram(pid_t pid);
// The terminal's input in the reader's raw mode, or the modes found at start, with nothing
// written: for a key read while a program's screen stays on view.
void RawInputOnly(bool raw);

// The break end, the counterpart of Ctrl-Break on the PC: the exit routines, the terminal given
// back, "^C" and a line end, exit code 255.
[[noreturn]] void BreakEnd();

}  // namespace quire
