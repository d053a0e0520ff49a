// The keyboard layer's keys: as the PC keyboard reported them, a code page 437 character or the
// scan code of an extended key with ExtendedKey set. The one-line editor behind every text
// prompt is line_editor.h.
#pragma once

#include <cstdint>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/child_collector.h"
#include "console/key_decoder.h"
#include "console/present_throttle.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "text/strings.h"

namespace quire {

// Codes that KeyRead gives: ordinary characters, and the scan codes of the extended keys that
// the reader acts on.
namespace key {
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
// Extended codes the command loop acts on beside those, as the upper-casing of the loop leaves
// them (Ctrl-Left, 73h, arrives as 53h, Del; Ctrl-Right, 74h, as 54h, Shift-F1; and so on).
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kAltC = 0x2E;
inline constexpr uint8_t kShiftF1 = 0x54;
inline constexpr uint8_t kShiftF3 = 0x56;
inline constexpr uint8_t kCtrlPgUp = 0x84;
}  // namespace key

// Extended code that KeyRead gives when the terminal changed size while it waited. No key of the
// PC keyboard has it, so every loop that does not look for it ignores it.
inline constexpr uint8_t kResizeKey = 0xFF;

class Keyboard {
 public:
  // `children`, when given, is collected whenever the terminal reports that a child ended.
  Keyboard(Terminal& terminal, Screen& screen, ChildCollector* children = nullptr);

  // Presents the screen, then waits (blocking, never spinning) for one key. While keys are waiting
  // already, they are handled first and the frame follows them, but a frame is never held back
  // longer than the throttle's interval. Ctrl-Z never reaches the caller: it stops the reader
  // (Terminal::StopByKey), and the change of size that follows has the whole screen drawn again.
  // The terminal's answers among the keys go to the terminal.
  uint8_t KeyRead();
  bool ExtendedKey() const { return extended_key_; }
  // Whether a key is waiting, without waiting for one. After a look that found none, the terminal
  // is asked again only once its InputLookInterval has passed; until then only the keys decoded
  // already count.
  bool KeyPressed();
  // True once after the terminal changed size; the caller redraws at the new size.
  bool TakeResize();

 private:
  bool NextDecodedKey(bool wait);
  void StopAtCtrlZ();
  bool KeyWaiting();
  bool LookedJustNow() const;
  void Follow(InputWait wait);
  void ReadAvailable();
  void Queue(const std::vector<BiosKey>& keys);
  void Present();

  Terminal& terminal_;
  Screen& screen_;
  ChildCollector* children_;
  KeyDecoder decoder_;
  std::deque<BiosKey> pending_;
  bool extended_key_ = false;
  bool resized_ = false;
  PresentThrottle throttle_;  // how long keys already waiting may hold a frame back
  std::optional<std::chrono::steady_clock::time_point> empty_look_;  // the last look that found no key
};

}  // namespace quire
