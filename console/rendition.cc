#include "console/rendition.h"

namespace quire {
namespace {

// The PC's colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

Rendition ColourRendition(uint8_t attr, bool bright_backgrounds, int colours) {
  const int fore = attr & 0x0F;
  int back = attr >> 4;
  Rendition r;
  if (!bright_backgrounds) {
    r.blink = back >= 8;
    back &= 7;
  }
  if (colours >= 16) {
    r.fg = (fore < 8 ? 30 : 90) + AnsiColour(fore & 7);
    r.bg = (back < 8 ? 40 : 100) + AnsiColour(back & 7);
    return r;
  }
  // Eight colours: a bright foreground as bold, a bright background as its dark colour. Never
  // as blink: most terminals that say 8 colours would make the cell blink.
  r.fg = 30 + AnsiColour(fore & 7);
  r.bg = 40 + AnsiColour(back & 7);
  r.bold = fore >= 8;
  return r;
}

// What the monochrome adapter makes of an attribute: black on black and white on white hide the
// character, black on white is reverse, blue on black underlined; bit 3 is intensity.
Rendition MonoRendition(uint8_t attr, bool bright_backgrounds) {
  const int fore = attr & 7;
  const int back = (attr >> 4) & 7;
  Rendition r;
  if (fore == back && (fore == 0 || fore == 7)) {
    r.conceal = true;
    r.reverse = fore == 7;
    return r;
  }
  r.reverse = fore == 0 && back == 7;
  r.underline = fore == 1 && back == 0;
  r.bold = (attr & 0x08) != 0;
  r.blink = !bright_backgrounds && (attr & 0x80) != 0;
  return r;
}

// SGR parameters, ";"-separated.
class SgrParams {
 public:
  void Add(int code) {
    if (!text_.empty() || reset_) text_ += ';';
    text_ += std::to_string(code);
  }
  // A reset as the first parameter: an empty one, which means 0.
  void Reset() { reset_ = true; }
  void AppendTo(std::string& out) const {
    out += "\x1b[";
    out += text_;
    out += 'm';
  }
  size_t size() const { return text_.size(); }

 private:
  std::string text_;
  bool reset_ = false;
};

// Everything `to` has that `base` lacks.
void AddWanted(SgrParams& p, const Rendition& base, const Rendition& to) {
  if (to.bold && !base.bold) p.Add(1);
  if (to.underline && !base.underline) p.Add(4);
  if (to.blink && !base.blink) p.Add(5);
  if (to.reverse && !base.reverse) p.Add(7);
  if (to.conceal && !base.conceal) p.Add(8);
  if (to.fg != base.fg && to.fg != -1) p.Add(to.fg);
  if (to.bg != base.bg && to.bg != -1) p.Add(to.bg);
}

// The renditions `from` has and `to` does not, each switched off on its own; false when one can
// only be switched off by a reset.
bool AddUnwanted(SgrParams& p, const Rendition& from, const Rendition& to, bool off_codes) {
  const bool bold_off = from.bold && !to.bold;
  const bool fg_off = from.fg != -1 && to.fg == -1;
  const bool bg_off = from.bg != -1 && to.bg == -1;
  const bool any = bold_off || fg_off || bg_off || (from.underline && !to.underline) ||
                   (from.blink && !to.blink) || (from.reverse && !to.reverse) || (from.conceal && !to.conceal);
  if (!any) return true;
  if (!off_codes) return false;
  if (bold_off) p.Add(22);
  if (from.underline && !to.underline) p.Add(24);
  if (from.blink && !to.blink) p.Add(25);
  if (from.reverse && !to.reverse) p.Add(27);
  if (from.conceal && !to.conceal) p.Add(28);
  if (fg_off) p.Add(39);
  if (bg_off) p.Add(49);
  return true;
}

}  // namespace

Rendition RenditionFor(uint8_t attr, bool bright_backgrounds, int colours) {
  return colours == 0 ? MonoRendition(attr, bright_backgrounds) : ColourRendition(attr, bright_backgrounds, colours);
}

namespace {

// Only colours take part in a twin: bold or blink would brighten one of the two colours, and
// which one differs between terminals under reverse video.
bool HasOnlyColours(const Rendition& r) {
  return r.fg != -1 && r.bg != -1 && !r.bold && !r.underline && !r.blink && !r.conceal;
}

Rendition Swapped(const Rendition& r, bool reverse) {
  Rendition twin = r;
  twin.fg = r.bg - 10;  // a background code as the foreground code of the same colour
  twin.bg = r.fg + 10;
  twin.reverse = reverse;
  return twin;
}

}  // namespace

std::optional<Rendition> ReversedTwin(const Rendition& r) {
  if (!HasOnlyColours(r) || r.reverse) return std::nullopt;
  return Swapped(r, true);
}

Rendition Canonical(const Rendition& r) {
  if (!r.reverse || !HasOnlyColours(r)) return r;
  return Swapped(r, false);
}

Rendition BlankLook(const Rendition& r) {
  Rendition look;
  look.underline = r.underline;
  look.reverse = r.reverse;
  if (r.reverse) {
    look.fg = r.fg;
    look.bold = r.bold;  // a bold foreground may be brighter, and under reverse it is the blank
  } else {
    look.bg = r.bg;
  }
  return look;
}

bool ErasesCleanly(const Rendition& r, bool back_colour_erase) {
  if (r == Rendition{}) return true;
  return back_colour_erase && !r.underline && !r.reverse && !r.conceal;
}

Rendition ErasedLook(const Rendition& r, bool back_colour_erase) {
  Rendition erased;
  if (back_colour_erase) erased.bg = r.bg;
  return BlankLook(erased);
}

void AppendSgr(std::string& out, const std::optional<Rendition>& from, const Rendition& to,
               const TerminalCaps& caps) {
  SgrParams reset;
  reset.Reset();
  AddWanted(reset, Rendition{}, to);
  if (from) {
    SgrParams change;
    if (AddUnwanted(change, *from, to, caps.sgr_off_codes)) {
      AddWanted(change, *from, to);
      if (change.size() <= reset.size()) return change.AppendTo(out);
    }
  }
  reset.AppendTo(out);
}

}  // namespace quire
