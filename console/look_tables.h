// How every cell looks on one terminal, worked out once for the terminal: the glyph each byte is
// sent as, the rendition of each attribute, and a number for each look, equal for cells that look
// alike. A blank shows only its blank look (its background), so blanks of attributes that differ
// in the foreground alone have one number.
#pragma once

#include <array>
#include <cstdint>

#include "console/frame.h"
#include "console/glyph_table.h"
#include "console/rendition.h"
#include "console/terminal_caps.h"

namespace quire {

using Look = uint64_t;
// The look of a cell whose content on the terminal is not known; no cell has it.
inline constexpr Look kUnknownLook = ~Look{0};

class LookTables {
 public:
  explicit LookTables(const TerminalCaps& caps);
  LookTables(const LookTables&) = delete;
  LookTables& operator=(const LookTables&) = delete;

  const GlyphTable& glyphs() const { return glyphs_; }

  // The tables for one meaning of attribute bit 7.
  struct ForBit7 {
    std::array<Rendition, 256> pens;
    std::array<Look, 256> text_looks;   // without the glyph
    std::array<Look, 256> blank_looks;
  };
  const ForBit7& For(bool bright_backgrounds) const { return by_bit7_[bright_backgrounds ? 1 : 0]; }

  Look LookOf(Cell c, const ForBit7& t) const {
    if (glyphs_.IsBlank(c.ch)) return t.blank_looks[c.attr];
    return static_cast<Look>(glyphs_.Id(c.ch)) << 24 | t.text_looks[c.attr];
  }
  // The look of a blank written, or erased, in `r`.
  static Look BlankLookOf(const Rendition& r);

 private:
  GlyphTable glyphs_;
  std::array<ForBit7, 2> by_bit7_;
};

}  // namespace quire
