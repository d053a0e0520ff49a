#include "console/keyboard.h"

#include <algorithm>

#include "console/console.h"

namespace quire {

namespace {

// How long the rest of an escape sequence may take to arrive; a lone Esc is the Esc key after it.
constexpr int kEscDelayMs = 25;

// Ctrl-Z, which no command of the reader uses: it stops the reader, as in other full-screen
// programs, where the terminal in its own modes would have sent SIGTSTP.
constexpr BiosKey kStopKey{0x1A, false};

}  // namespace

Keyboard::Keyboard(Terminal& terminal, Screen& screen, ChildCollector* children)
    : terminal_(terminal),
      screen_(screen),
      children_(children),
      throttle_([&terminal] { return terminal.Now(); }) {
  if (const TerminalKeys* keys = terminal.KeyStrings()) decoder_.UseTerminalKeys(*keys);
}

void Keyboard::Present() {
  PresentScreen(terminal_, screen_);
  throttle_.Restart();
}

// --- Reading keys ------------------------------------------------------------------------------

uint8_t Keyboard::KeyRead() {
  if (!KeyWaiting() || throttle_.Due()) Present();
  NextDecodedKey(true);
  empty_look_.reset();
  const BiosKey key = pending_.front();
  pending_.pop_front();
  extended_key_ = key.extended;
  return key.code;
}

bool Keyboard::KeyPressed() {
  if (pending_.empty() && !decoder_.HasPending() && LookedJustNow()) return false;
  const bool found = NextDecodedKey(false);
  if (found) {
    empty_look_.reset();
  } else {
    empty_look_ = terminal_.Now();
  }
  return found;
}

bool Keyboard::LookedJustNow() const {
  return empty_look_ && terminal_.Now() - *empty_look_ < terminal_.InputLookInterval();
}

bool Keyboard::TakeResize() {
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

// Makes sure a decoded key is waiting, if one can be had: without `wait` only from the bytes
// already there. Bytes that may begin a longer sequence are given the Esc delay to complete.
bool Keyboard::NextDecodedKey(bool wait) {
  for (;;) {
    StopAtCtrlZ();
    if (!pending_.empty()) return true;
    const int timeout = decoder_.HasPending() ? kEscDelayMs : (wait ? -1 : 0);
    const InputWait result = terminal_.WaitForInput(timeout);
    if (result == InputWait::kTimeout) {
      if (!decoder_.HasPending()) return false;
      Queue(decoder_.Flush());
    } else {
      Follow(result);
    }
  }
}

// What a wait that did not time out brought: bytes, a change of size (which the caller sees as
// a key of its own), or the end of a child, which is collected and is no key.
void Keyboard::Follow(InputWait wait) {
  switch (wait) {
    case InputWait::kReady:
      ReadAvailable();
      break;
    case InputWait::kResized:
      resized_ = true;
      pending_.push_back({kResizeKey, true});
      break;
    case InputWait::kChildEnded:
      if (children_ != nullptr) children_->CollectEnded();
      break;
    case InputWait::kTimeout:
      break;
  }
}

// A Ctrl-Z stops the reader when its turn comes, after the keys typed before it.
void Keyboard::StopAtCtrlZ() {
  while (!pending_.empty() && pending_.front() == kStopKey) {
    pending_.pop_front();
    terminal_.StopByKey();
  }
}

// Whether a key can be had without waiting: decoded already, or in bytes that have arrived. A
// lone Esc that may still begin a sequence is not waited for here.
bool Keyboard::KeyWaiting() {
  if (!pending_.empty()) return true;
  Follow(terminal_.WaitForInput(0));
  return !pending_.empty();
}

void Keyboard::ReadAvailable() {
  uint8_t buffer[4096];
  const size_t count = terminal_.ReadInput(buffer, sizeof buffer);
  Queue(decoder_.Feed(buffer, count));
  for (const TerminalReport& report : decoder_.TakeReports()) terminal_.TakeReport(report);
}

void Keyboard::Queue(const std::vector<BiosKey>& keys) {
  pending_.insert(pending_.end(), keys.begin(), keys.end());
}

}  // namespace quire
