// How a PC attribute looks on a terminal: the SGR rendition that shows it on each kind of
// display, what of it a blank cell shows, and the shortest SGR from one rendition to another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/terminal_caps.h"

namespace quire {

// SGR colour codes (30..37 or 90..97, 40..47 or 100..107; -1 for the terminal's own default)
// and renditions.
struct Rendition {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool conceal = false;
  bool operator==(const Rendition&) const = default;
};

// The rendition of `attr` on a terminal of `colours` (0, 8 or 16); `bright_backgrounds` is the
// meaning of attribute bit 7 (false: blink).
Rendition RenditionFor(uint8_t attr, bool bright_backgrounds, int colours);

// The same look written the other way round, when there is one: explicit colours swapped and
// reverse video on. Text in light grey on black turns into black on light grey with SGR 7 alone.
std::optional<Rendition> ReversedTwin(const Rendition& r);

// The plain form of a look: a reversed twin as the rendition it stands for, anything else as it is.
Rendition Canonical(const Rendition& r);

// What a blank cell in `r` shows: its background (the foreground under reverse) and an
// underline. Two renditions with the same blank look draw the same blank.
Rendition BlankLook(const Rendition& r);

// Whether an erase in `r` leaves blanks of a look the writer can be sure of: with background
// colour erase only the colours take part, so nothing else may be switched on.
bool ErasesCleanly(const Rendition& r, bool back_colour_erase);

// The blank look that an erase (EL, ECH, ED, a scroll, an inserted character) leaves while `r` is
// set, for a rendition that ErasesCleanly.
Rendition ErasedLook(const Rendition& r, bool back_colour_erase);

// Appends the shortest SGR that turns `from` (nothing: not known) into `to`: the changes alone,
// or a reset and what `to` needs, whichever is shorter.
void AppendSgr(std::string& out, const std::optional<Rendition>& from, const Rendition& to,
               const TerminalCaps& caps);

}  // namespace quire
