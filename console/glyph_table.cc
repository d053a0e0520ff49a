#include "console/glyph_table.h"

#include <optional>

#include "text/cp437.h"

namespace quire {
namespace {

// The terminal's character for the byte's alternate-set glyph, when it has one.
std::optional<char> AcsChar(const TerminalCaps& caps, uint8_t byte) {
  const std::optional<char> name = Cp437AcsName(byte);
  if (!name || caps.enter_acs.empty()) return std::nullopt;
  const std::string& pairs = caps.acs_pairs;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == *name) return pairs[i + 1];
  }
  return std::nullopt;
}

}  // namespace

GlyphTable::GlyphTable(const TerminalCaps& caps) {
  // UTF-8 glyphs differ for every byte but the three blanks; the one-character stand-ins are
  // told apart by the character and the character set.
  std::array<int, 512> first_with{};
  first_with.fill(-1);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const Glyph glyph = Choose(caps, byte);
    glyphs_[byte] = glyph;
    blank_[byte] = glyph == Glyph{" ", false};
    if (caps.utf8) {
      ids_[byte] = blank_[byte] ? uint8_t{' '} : byte;
      continue;
    }
    int& first = first_with[static_cast<uint8_t>(glyph.text[0]) + (glyph.acs ? 256 : 0)];
    if (first < 0) first = b;
    ids_[byte] = static_cast<uint8_t>(first);
  }
}

Glyph GlyphTable::Choose(const TerminalCaps& caps, uint8_t byte) {
  if (caps.utf8) return {Cp437Glyph(byte), false};
  char& stored = plain_[byte];
  const std::optional<char> acs = AcsChar(caps, byte);
  stored = acs ? *acs : Cp437Ascii(byte);
  return {std::string_view(&stored, 1), acs.has_value()};
}

}  // namespace quire
