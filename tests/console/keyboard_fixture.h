// What the keyboard's and the line editor's tests share: the bytes the keys send, and a keyboard
// and editor on a memory terminal that notes how long each wait was allowed to take.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/memory_terminal.h"
#include "console/screen.h"

namespace quire::keyboard_fixture {

inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kIns = "\x1b[2~";
inline constexpr std::string_view kDel = "\x1b[3~";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEsc = "\x1b";

inline std::string Keys(std::initializer_list<std::string_view> keys) {
  std::string bytes;
  for (const std::string_view k : keys) bytes += k;
  return bytes;
}

// A memory terminal that notes the timeout of every wait, and can hand out its input one byte
// per read, as a slow line or a busy terminal may.
class WaitRecordingTerminal : public MemoryTerminal {
 public:
  InputWait WaitForInput(int timeout_ms) override {
    waits.push_back(timeout_ms);
    return MemoryTerminal::WaitForInput(timeout_ms);
  }
  size_t ReadInput(uint8_t* buffer, size_t size) override {
    return MemoryTerminal::ReadInput(buffer, one_byte_reads ? 1 : size);
  }
  std::vector<int> waits;
  bool one_byte_reads = false;
};

struct KeyboardFixture {
  explicit KeyboardFixture(DisplayTraits traits = {})
      : screen(25, traits), keyboard(terminal, screen), editor(keyboard, screen) {
    editor.StartUp();
  }
  WaitRecordingTerminal terminal;
  Screen screen;
  Keyboard keyboard;
  LineEditor editor;
};

}  // namespace quire::keyboard_fixture
