#include "console/memory_terminal.h"

#include <cstdio>
#include <cstdlib>

namespace quire {

MemoryTerminal::MemoryTerminal(TerminalSize size, int colours)
    : size_(size), colours_(colours), presented_(size.rows) {}

void MemoryTerminal::Type(std::string_view bytes) {
  for (const char c : bytes) input_.push_back(static_cast<uint8_t>(c));
}

void MemoryTerminal::ResizeTo(TerminalSize size) { resizes_.push_back(size); }

void MemoryTerminal::Present(const Frame& frame, std::span<const ScrollOp> scrolls) {
  presented_ = frame;
  scrolls_.insert(scrolls_.end(), scrolls.begin(), scrolls.end());
  ++present_count_;
}

InputWait MemoryTerminal::WaitForInput(int timeout_ms) {
  if (!resizes_.empty()) {
    size_ = resizes_.front();
    resizes_.pop_front();
    return InputWait::kResized;
  }
  if (!input_.empty()) return InputWait::kReady;
  if (timeout_ms >= 0) return InputWait::kTimeout;
  std::fprintf(stderr, "MemoryTerminal: the program waits for a key but the test typed no more\n");
  std::abort();
}

size_t MemoryTerminal::ReadInput(uint8_t* buffer, size_t size) {
  size_t n = 0;
  while (n < size && !input_.empty()) {
    buffer[n++] = input_.front();
    input_.pop_front();
  }
  return n;
}

}  // namespace quire
