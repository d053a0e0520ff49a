// Terminal input in two small steps: bytes into key events (UTF-8, CSI and SS3 sequences with
// xterm's modifier parameters, Esc as the Alt prefix), and key events into what the PC keyboard
// BIOS would have reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quire {

// A key as the PC keyboard reports it: an ordinary character (code page 437) or the scan code of
// an extended key.
struct BiosKey {
  uint8_t code = 0;
  bool extended = false;
  bool operator==(const BiosKey&) const = default;
};

class KeyDecoder {
 public:
  // Adds bytes read from the terminal and returns the keys they complete, in order. Bytes that may
  // still begin a longer sequence (a lone Esc, a partial CSI or UTF-8 sequence) are held back.
  std::vector<BiosKey> Feed(const uint8_t* bytes, size_t size);
  // No more bytes came within the short Esc delay: whatever is held back is decided now (a lone
  // Esc is the Esc key; an unfinished sequence is dropped).
  std::vector<BiosKey> Flush();
  bool HasPending() const { return !held_.empty(); }

 private:
  std::string held_;
};

}  // namespace quire
