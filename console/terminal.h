// What the console layer needs from the place the screen is shown and keys come from. Two
// implementations: the real terminal (tty_terminal.h) and an in-memory one for tests
// (memory_terminal.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/frame.h"
#include "console/terminal_caps.h"
#include "console/terminal_report.h"

namespace quire {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

enum class InputWait {
  kReady,       // bytes can be read
  kTimeout,     // the timeout passed with nothing to read
  kResized,     // the terminal changed size; Size() has the new one
  kChildEnded,  // a program the reader started has ended; the wait is over, no key came
};
// A backend whose input ends for good (the terminal hung up) ends the program the way an outside
// interrupt does; it never reports that to its callers.

class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual TerminalSize Size() const = 0;
  // 0 for a terminal without colour (or when colour is switched off), else 8 or 16 and more.
  virtual int ColourCount() const = 0;

  // Brings the terminal's picture up to `frame`. `scrolls` are the row moves made on the screen
  // since the last call, in order; the terminal may use them to move rows instead of redrawing.
  virtual void Present(const Frame& frame, std::span<const ScrollOp> scrolls) = 0;
  // The next Present sends the whole frame (after a resize, or after another program used the
  // terminal).
  virtual void Invalidate() = 0;

  // Waits up to timeout_ms (negative: without limit) for input. Never spins.
  virtual InputWait WaitForInput(int timeout_ms) = 0;
  // Reads what input is there without waiting; returns the number of bytes read (0 for none).
  virtual size_t ReadInput(uint8_t* buffer, size_t size) = 0;

  virtual void Sleep(int milliseconds) = 0;
  // Sounds the terminal's bell (the bell character 07h written to it), at once.
  virtual void Bell() = 0;

  // Hands the terminal to someone else exactly as the end of the program gives it back (the main
  // screen, the modes found at start, the cursor shown, attributes reset), and takes it again in
  // the reader's modes; the next Present sends the whole frame.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Hands the terminal to a program the reader runs: as Suspend, then the screen cleared; while
  // the program runs the reader treats signals as the C library's system() does (an interrupt or
  // a quit typed at the terminal reaches the program alone, a stop and a continue act on both).
  virtual void HandToProgram() = 0;
  // The program has ended: the reader's own signal handling again, then as Resume.
  virtual void TakeFromProgram() = 0;
  // While a program has the terminal: a line of code page 437 text where the cursor stands, each
  // byte shown by its glyph as the screen shows it (a control code by its picture, never sent),
  // then a line end.
  virtual void WriteLine(std::string_view text) = 0;
  // While a program has the terminal: `text` at column x of row y in the colours of `attr`, over
  // what the program left on the screen, then waits for one key, which is read and dropped.
  virtual void AwaitKeyOver(int x, int y, uint8_t attr, std::string_view text) = 0;
  // Ctrl-Z was typed: the reader stops as a stop from outside stops it (the terminal handed back
  // as at the end, then taken again when the reader is continued). The next wait reports a change
  // of size, so that the whole screen is drawn again.
  virtual void StopByKey() = 0;
  // An answer of the terminal to a query it was sent, read among the keys. A terminal that asks
  // nothing has no use for one.
  virtual void TakeReport(const TerminalReport& report) { static_cast<void>(report); }
  // The terminal's own key strings, where the keyboard must read them ahead of the sequences it
  // knows (terminals outside the xterm family); nullptr otherwise.
  virtual const TerminalKeys* KeyStrings() const { return nullptr; }

  // The time, for spacing frames out; only differences between two readings mean anything.
  virtual std::chrono::steady_clock::time_point Now() const { return std::chrono::steady_clock::now(); }
  // How long a look for a key that found none holds for the next looks that do not wait, by Now():
  // where a look costs a system call, a loop that looks between short steps asks the terminal
  // only this often. 0: every look asks.
  virtual std::chrono::microseconds InputLookInterval() const { return std::chrono::microseconds(0); }
};

}  // namespace quire
