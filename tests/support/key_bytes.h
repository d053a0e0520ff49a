// A whole reader on an in-memory terminal that turns every frame into the bytes a real terminal
// would be sent: what a key costs on the wire. (Header only: the support library itself does not
// link the app.)
#pragma once

#include <string>
#include <string_view>

#include "app/reader.h"
#include "console/memory_terminal.h"

namespace quire::testing {

// The bytes an xterm sends for the moves the measurements make.
inline constexpr std::string_view kDownKey = "\x1bOB";
inline constexpr std::string_view kPgDnKey = "\x1b[6~";
inline constexpr std::string_view kRightKey = "\x1bOC";
inline constexpr std::string_view kLeftKey = "\x1bOD";

class KeyBytesSession {
 public:
  KeyBytesSession(BookImage book, const TerminalCaps& caps, TerminalSize size = {80, 25})
      : image_(std::move(book)), terminal_(size, caps.colours), reader_(terminal_, image_) {
    terminal_.RenderWith(caps);
    reader_.Initialise({});
    reader_.console().Present();
  }

  // Bytes sent for `count` presses of `key`, each arriving on its own: a frame for each.
  size_t EachAlone(std::string_view key, int count) {
    for (int i = 0; i < count; ++i) terminal_.Type(key);
    return Run();
  }
  // Bytes sent for `count` presses of `key` arriving all at once, as a held-down key or a paste.
  size_t AllAtOnce(std::string_view key, int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += key;
    terminal_.Type(keys);
    return Run();
  }
  size_t frames() const { return terminal_.frame_bytes().size(); }
  Reader& reader() { return reader_; }
  MemoryTerminal& terminal() { return terminal_; }

 private:
  // The command loop on the keys typed, until a Q typed after them.
  size_t Run() {
    const size_t before = terminal_.written().size();
    terminal_.Type("q");
    reader_.Run();
    return terminal_.written().size() - before;
  }

  BookImage image_;
  MemoryTerminal terminal_;
  Reader reader_;
};

}  // namespace quire::testing
