// What each code page 437 byte is sent as on one terminal: its UTF-8 glyph, or without UTF-8 the
// alternate character set's line drawing and plain ASCII for the rest.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/terminal_caps.h"

namespace quire {

struct Glyph {
  std::string_view text;
  bool acs = false;  // drawn from the alternate character set
  bool operator==(const Glyph&) const = default;
};

class GlyphTable {
 public:
  explicit GlyphTable(const TerminalCaps& caps);
  GlyphTable(const GlyphTable&) = delete;
  GlyphTable& operator=(const GlyphTable&) = delete;

  const Glyph& operator[](uint8_t byte) const { return glyphs_[byte]; }
  // Bytes that look alike here have one id: the first byte with that glyph.
  uint8_t Id(uint8_t byte) const { return ids_[byte]; }
  // The byte shows as a blank (00h, 20h and FFh, and more without UTF-8).
  bool IsBlank(uint8_t byte) const { return blank_[byte]; }

 private:
  Glyph Choose(const TerminalCaps& caps, uint8_t byte);

  std::array<char, 256> plain_{};
  std::array<Glyph, 256> glyphs_{};
  std::array<uint8_t, 256> ids_{};
  std::array<bool, 256> blank_{};
};

}  // namespace quire
