// The keyboard layer: keys as the PC keyboard reported them (a code page 437 character, or the
// scan code of an extended key with ExtendedKey set), the upper-casing of texts, and the one-line
// editor behind every text prompt.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/present_throttle.h"
#include "console/screen.h"
#include "console/terminal.h"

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

// "a" to "z" become "A" to "Z"; every other byte stays.
std::string UpperText(std::string_view text);
inline uint8_t UpperKey(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

class Keyboard {
 public:
  Keyboard(Terminal& terminal, Screen& screen);

  // The start-up step: notes whether the display is monochrome, for the field colours.
  void StartUp();

  // Presents the screen, then waits (blocking, never spinning) for one key. While keys are waiting
  // already, they are handled first and the frame follows them, but a frame is never held back
  // longer than the throttle's interval.
  uint8_t KeyRead();
  bool ExtendedKey() const { return extended_key_; }
  // Whether a key is waiting, without waiting for one.
  bool KeyPressed();
  // True once after the terminal changed size; the caller redraws at the new size.
  bool TakeResize();

  // What a field does when the terminal changes size while it is edited: draw what lies behind
  // it at the new size and say the row the field is on now. Empty: the field stays as it is.
  using AfterResize = std::function<int()>;

  // The prompt and its input field at (x, y). Returns the edited text (the starting text again
  // after Esc); `key` is the key that ended the input: Enter or Esc, or extended Up or Down. After
  // a change of size the prompt and the field are drawn again on the row `after_resize` gives,
  // with the text typed so far.
  std::string LineInput(int x, int y, int width, std::string_view prompt, std::string_view text,
                        uint8_t& key, const AfterResize& after_resize = {});
  // The editing loop of an input field that starts at (column, row). `after_resize` draws
  // everything but the field's text again and returns the field's new row.
  std::string EditLine(int column, int row, int width, std::string_view initial, uint8_t& key,
                       const AfterResize& after_resize = {});

  bool InsertMode() const { return insert_mode_; }
  bool MonoDisplay() const { return mono_display_; }

 private:
  struct Field;

  bool NextDecodedKey(bool wait);
  bool KeyWaiting();
  void ReadAvailable();
  void Queue(const std::vector<BiosKey>& keys);
  void Present();

  // The editing steps of EditLine.
  Field OpenField(int column, int row, int width, std::string_view initial);
  void StartOver(Field& field);
  void TypeChar(Field& field, uint8_t c);
  void Backspace(Field& field);
  void Delete(Field& field);
  void EditingKey(Field& field, uint8_t k);
  void RewriteFrom(const Field& field, std::string_view shown);
  void WriteFieldAt(const Field& field);
  void WriteField(std::string_view text, int width);
  void PlaceCursor(const Field& field);
  void FollowResize(Field& field, const AfterResize& after_resize);

  Terminal& terminal_;
  Screen& screen_;
  KeyDecoder decoder_;
  std::deque<BiosKey> pending_;
  bool extended_key_ = false;
  bool insert_mode_ = true;
  bool mono_display_ = false;
  bool resized_ = false;
  PresentThrottle throttle_;  // how long keys already waiting may hold a frame back
};

}  // namespace quire
