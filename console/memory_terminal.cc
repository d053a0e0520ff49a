/*
 * Plays a terminal from a queue of bursts and records what the program does to it. Typed bytes,
 * size changes and ends of children share the queue, so they reach the program in the order the
 * test gave them. WaitForInput moves from one burst to the next, while ReadInput only advances a
 * read position inside the front one. Frames go to the history and, once RenderWith has set
 * capabilities, through RenderFrame too; an invalidation makes the next one render whole.
 */
#include "console/memory_terminal.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace quire {

MemoryTerminal::MemoryTerminal(TerminalSize size, int colours)
    : size_(size), colours_(colours), presented_(size.rows) {}

void MemoryTerminal::Type(std::string_view bytes) {
  if (!bytes.empty()) bursts_.push_back({std::string(bytes), std::nullopt});
}

// The front burst stays queued after it has been read, so its consumed bytes are taken off the
// sum.
size_t MemoryTerminal::pending_input() const {
  size_t n = 0;
  for (const Burst& burst : bursts_) n += burst.bytes.size();
  return n - read_in_front_;
}

void MemoryTerminal::ResizeTo(TerminalSize size) { bursts_.push_back({"", size}); }

void MemoryTerminal::ReportChildEnded() { bursts_.push_back({"", std::nullopt, true}); }

void MemoryTerminal::TypeNow(std::string_view bytes) {
  // Bytes join the front burst only if it has arrived. Before an event, or a burst still held back
  // by one, they become a new front burst, and clearing after_event_ makes just that one readable.
  if (!after_event_ && !bursts_.empty() && !bursts_.front().IsEvent()) {
    bursts_.front().bytes.append(bytes);
    return;
  }
  bursts_.push_front({std::string(bytes), std::nullopt});
  read_in_front_ = 0;
  after_event_ = false;
}

// Returns the time before the step: with a step of 5 ms, readings from 0 give 0, 5, 10.
std::chrono::steady_clock::time_point MemoryTerminal::Now() const {
  const auto now = now_;
  now_ += clock_step_;
  return now;
}

void MemoryTerminal::RenderWith(const TerminalCaps& caps) {
  caps_ = caps;
  rendered_.reset();
}

void MemoryTerminal::Present(const Frame& frame, std::span<const ScrollOp> scrolls) {
  if (caps_) {
    // A fresh state also drops the look tables, which RenderFrame then builds for the current
    // caps.
    if (!rendered_) {
      writer_ = WriterState{};
      writer_.columns = size_.columns;
      writer_.rows = size_.rows;
    }
    const std::string bytes = RenderFrame(rendered_ ? &*rendered_ : nullptr, frame, scrolls, *caps_, writer_);
    written_ += bytes;
    frame_bytes_.push_back(bytes.size());
    rendered_ = frame;
  }
  events_.emplace_back("present");
  presented_ = frame;
  history_.push_back(frame);
  scrolls_.insert(scrolls_.end(), scrolls.begin(), scrolls.end());
  ++present_count_;
}

InputWait MemoryTerminal::WaitForInput(int timeout_ms) {
  if (while_waiting_) while_waiting_(timeout_ms);
  // This and the immediate resize come before the queue and ignore the timeout. If both are set,
  // they take two waits, the continue first.
  if (continued_) {
    continued_ = false;
    return InputWait::kResized;
  }
  if (resize_now_) {
    size_ = *resize_now_;
    resize_now_.reset();
    return InputWait::kResized;
  }
  const bool front_arrived = !after_event_ && !bursts_.empty();
  if (front_arrived && read_in_front_ < bursts_.front().bytes.size()) return InputWait::kReady;
  if (timeout_ms >= 0) return InputWait::kTimeout;
  // A wait without limit goes on to what comes next; the burst after a change of size or the end
  // of a child arrives only then, as a wait would see it.
  if (!after_event_ && !bursts_.empty() && !bursts_.front().IsEvent()) {
    bursts_.pop_front();
    read_in_front_ = 0;
  }
  after_event_ = false;
  if (!bursts_.empty() && bursts_.front().IsEvent()) {
    const Burst event = bursts_.front();
    bursts_.pop_front();
    // Holds back the burst behind the event. After "a", a resize and "b", with "a" read, an
    // unlimited wait gives kResized, a timed one kTimeout, and the next unlimited one kReady.
    after_event_ = true;
    if (event.child_ended) return InputWait::kChildEnded;
    size_ = *event.resize;
    return InputWait::kResized;
  }
  if (!bursts_.empty()) return InputWait::kReady;
  std::fprintf(stderr, "MemoryTerminal: the program waits for a key but the test typed no more\n");
  std::abort();
}

// Stops at the end of the front burst even if the buffer has room, and leaves the drained burst
// for WaitForInput to drop. An event has no bytes and yields 0.
size_t MemoryTerminal::ReadInput(uint8_t* buffer, size_t size) {
  size_t n = 0;
  if (bursts_.empty()) return 0;
  const std::string& burst = bursts_.front().bytes;
  while (n < size && read_in_front_ < burst.size()) buffer[n++] = static_cast<uint8_t>(burst[read_in_front_++]);
  return n;
}

}  // namespace quire

namespace quire {

void MemoryTerminal::Suspend() {
  events_.emplace_back("suspend");
  suspended_ = true;
}

void MemoryTerminal::HandToProgram() {
  events_.emplace_back("hand-over");
  suspended_ = true;
}

void MemoryTerminal::TakeFromProgram() {
  events_.emplace_back("take-back");
  suspended_ = false;
  // The program may have drawn anything, so the next rendered frame must not build on the last
  // one.
  Invalidate();
}

void MemoryTerminal::WriteLine(std::string_view text) { events_.push_back("line:" + std::string(text)); }

void MemoryTerminal::AwaitKeyOver(int x, int y, uint8_t attr, std::string_view text) {
  events_.push_back("await-key:" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(attr) + ":" +
                    std::string(text));
  // A drained burst must go first, or it would be taken for the awaited key.
  if (!bursts_.empty() && read_in_front_ == bursts_.front().bytes.size() && !after_event_) {
    bursts_.pop_front();
    read_in_front_ = 0;
  }
  if (bursts_.empty() || bursts_.front().IsEvent()) {
    std::fprintf(stderr, "MemoryTerminal: a key is awaited over a program's screen but none was typed\n");
    std::abort();
  }
  bursts_.pop_front();
  read_in_front_ = 0;
}

void MemoryTerminal::StopByKey() {
  events_.emplace_back("stop");
  Invalidate();
  // WaitForInput turns this into one kResized and leaves size_ alone.
  continued_ = true;
}

void MemoryTerminal::TakeReport(const TerminalReport& report) {
  // Every report is kept for RestoreBytes, but only the two kinds below become events.
  found_.Take(report);
  if (const ModeReport* mode = std::get_if<ModeReport>(&report)) {
    events_.push_back("report:mode " + std::to_string(mode->mode) + "=" + std::to_string(mode->state));
  }
  if (const auto* style = std::get_if<CursorStyleReport>(&report)) {
    events_.push_back("report:cursor style " + std::to_string(style->style));
  }
}

std::string MemoryTerminal::RestoreBytes() const {
  // Works on a copy, because whether the cursor style was changed is known from the writer and not
  // from the reports.
  FoundModes found = found_;
  found.cursor_style_changed = writer_.cursor_style_set;
  return quire::RestoreBytes(caps_.value_or(XtermCaps()), found);
}

void MemoryTerminal::Resume() {
  events_.emplace_back("resume");
  suspended_ = false;
  Invalidate();
}

}  // namespace quire
