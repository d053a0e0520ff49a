// A terminal that lives in memory, for tests: it keeps the last frame presented, takes its keys
// from a queue the test fills, and sleeps without waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/present.h"
#include "console/terminal_handback.h"
#include "console/terminal.h"

namespace quire {

class MemoryTerminal : public Terminal {
 public:
  explicit MemoryTerminal(TerminalSize size = {80, 25}, int colours = 16);

  // Queues the bytes a keyboard would send, as one burst. Each call is a burst of its own that
  // arrives later than the one before: a wait with a timeout (the keyboard's short wait after a
  // lone Esc) ends at the end of a burst, while a wait without limit goes on to the next burst.
  // So Type("\x1b"); Type("n") is the Esc key and then n, while Type("\x1bn") is Alt-N.
  void Type(std::string_view bytes);
  // Queues a change of size after the bursts typed so far; a wait without limit reports it.
  void ResizeTo(TerminalSize size);
  // Queues the end of a child of the reader, reported as a change of size is.
  void ReportChildEnded();
  // Bytes and a change of size that arrive at once, while the program works: the next wait of
  // any length, even one that only looks, sees them. The bytes come after what is left of the
  // burst being read.
  void TypeNow(std::string_view bytes);
  void ResizeNow(TerminalSize size) { resize_now_ = size; }
  // Runs at the start of every wait, with its timeout: a test acts there on what the program has
  // done so far (types a key once a FIFO is full, waits for a child to end).
  void WhileWaiting(std::function<void(int timeout_ms)> hook) { while_waiting_ = std::move(hook); }

  const Frame& presented() const { return presented_; }
  // Every frame presented, oldest first: what the user saw at each wait.
  const std::vector<Frame>& history() const { return history_; }
  int present_count() const { return present_count_; }
  int slept_ms() const { return slept_ms_; }
  const std::vector<ScrollOp>& scrolls() const { return scrolls_; }
  size_t pending_input() const;

  TerminalSize Size() const override { return size_; }
  int ColourCount() const override { return colours_; }
  void Present(const Frame& frame, std::span<const ScrollOp> scrolls) override;
  void Invalidate() override {
    ++invalidations_;
    rendered_.reset();
  }
  // Waiting without limit on an empty queue would hang a test: it aborts with a message instead.
  InputWait WaitForInput(int timeout_ms) override;
  size_t ReadInput(uint8_t* buffer, size_t size) override;
  void Sleep(int milliseconds) override {
    slept_ms_ += milliseconds;
    AdvanceClock(milliseconds);
  }
  // Recorded among the events as "bell".
  void Bell() override { events_.emplace_back("bell"); }

  int invalidations() const { return invalidations_; }

  // Suspend and Resume, each frame presented and each bell, in order: "suspend", "resume",
  // "present", "bell".
  void Suspend() override;
  void Resume() override;
  // Recorded as "hand-over" and "take-back"; the text written and the text shown over a
  // program's screen as "line:..." and "await-key:x,y,attr:...". The key awaited is the whole of
  // the next burst typed.
  void HandToProgram() override;
  void TakeFromProgram() override;
  void WriteLine(std::string_view text) override;
  void AwaitKeyOver(int x, int y, uint8_t attr, std::string_view text) override;
  // Recorded as "stop"; the terminal is then continued at once: the next wait reports a change
  // of size (of the same size), as the real terminal's continue does.
  void StopByKey() override;
  // Stopped and continued, with the whole frame still to be asked for: the next wait is no wait
  // on the user.
  bool continuing() const { return continued_; }
  // Recorded as "report:mode M=S" for a DECRPM answer, "report:cursor style N" for a DECRQSS one,
  // and kept for the bytes that give the terminal back.
  void TakeReport(const TerminalReport& report) override;
  // What a real terminal of the caps given to RenderWith (xterm's without) is sent at the first
  // take, and at an end now: its modes and cursor given back as it reported them.
  std::string FirstStartBytes() const { return quire::FirstStartBytes(caps_.value_or(XtermCaps())); }
  std::string RestoreBytes() const;
  const std::vector<std::string>& events() const { return events_; }
  bool suspended() const { return suspended_; }

  // From now on every frame presented is also turned into the bytes a terminal of `caps` and of
  // this terminal's size would be sent for it, with the writer's state carried from frame to
  // frame (and started afresh after an invalidation).
  void RenderWith(const TerminalCaps& caps);
  const std::string& written() const { return written_; }
  // The bytes of each frame rendered, oldest first.
  const std::vector<size_t>& frame_bytes() const { return frame_bytes_; }

  // A clock of its own: it moves only when the program sleeps or the test advances it, so that
  // what depends on time happens the same in every run.
  std::chrono::steady_clock::time_point Now() const override;
  void AdvanceClock(int milliseconds) { now_ += std::chrono::milliseconds(milliseconds); }
  // The clock moves on by `milliseconds` at every reading too, as if the work between two
  // readings took that long: every wait that a throttle would shorten is then over at once.
  void SetClockStep(int milliseconds) { clock_step_ = std::chrono::milliseconds(milliseconds); }
  // As a terminal whose looks are costly; none by default, so that every look sees what was typed.
  std::chrono::microseconds InputLookInterval() const override { return look_interval_; }
  void SetInputLookInterval(std::chrono::microseconds interval) { look_interval_ = interval; }

 private:
  TerminalSize size_;
  int colours_;
  Frame presented_;
  std::vector<Frame> history_;
  int present_count_ = 0;
  int slept_ms_ = 0;
  int invalidations_ = 0;
  std::vector<ScrollOp> scrolls_;
  std::optional<TerminalCaps> caps_;  // set by RenderWith
  std::optional<Frame> rendered_;     // the last frame rendered, nothing before the first
  WriterState writer_;
  std::string written_;
  std::vector<size_t> frame_bytes_;
  mutable std::chrono::steady_clock::time_point now_{};
  std::chrono::milliseconds clock_step_{0};
  std::chrono::microseconds look_interval_{0};
  std::vector<std::string> events_;
  FoundModes found_;
  bool suspended_ = false;
  struct Burst {
    std::string bytes;
    std::optional<TerminalSize> resize;  // a change of size instead of bytes
    bool child_ended = false;            // the end of a child instead of bytes
    bool IsEvent() const { return resize || child_ended; }
  };
  std::deque<Burst> bursts_;  // the front one is being read
  size_t read_in_front_ = 0;
  bool after_event_ = false;  // the front burst, if any, has not arrived yet
  bool continued_ = false;     // stopped and continued: the next wait asks for the whole frame
  std::optional<TerminalSize> resize_now_;  // reported by the next wait of any length
  std::function<void(int)> while_waiting_;
};

}  // namespace quire
