/*
 * Packs renditions into integers and fills one set of tables for each meaning of attribute bit 7.
 */
#include "console/look_tables.h"

namespace quire {
namespace {

// The +1 turns the default colour -1 into 0; foreground 37 on background 40 gives 38 | 41 << 8 =
// 10534.
uint64_t Code(const Rendition& r) {
  return static_cast<uint64_t>(r.fg + 1) | static_cast<uint64_t>(r.bg + 1) << 8 |
         static_cast<uint64_t>(r.bold) << 16 | static_cast<uint64_t>(r.underline) << 17 |
         static_cast<uint64_t>(r.blink) << 18 | static_cast<uint64_t>(r.reverse) << 19 |
         static_cast<uint64_t>(r.conceal) << 20;
}

}  // namespace

// Canonical comes first so that reversed 30 on 47 counts as background 40.
Look LookTables::BlankLookOf(const Rendition& r) { return Look{1} << 40 | Code(BlankLook(Canonical(r))); }

LookTables::LookTables(const TerminalCaps& caps) : glyphs_(caps) {
  for (const bool bright : {false, true}) {
    ForBit7& t = by_bit7_[bright ? 1 : 0];
    for (int a = 0; a < 256; ++a) {
      t.pens[a] = RenditionFor(static_cast<uint8_t>(a), bright, caps.colours);
      t.text_looks[a] = Code(t.pens[a]);
      t.blank_looks[a] = BlankLookOf(t.pens[a]);
    }
  }
}

}  // namespace quire
