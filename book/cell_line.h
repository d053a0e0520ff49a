// Rows of cells written as stored lines, the inverse of the decoder's reading of NulLines and
// EscLines: a line that the screen shows as it stands, every character a character (a "~", the
// glyphs of the emphasis codes, a "-C-" at its start), in the text colour or in colours of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quire {

struct ShownCell {
  uint8_t ch;
  uint8_t attr;
};

// A NulLine showing `chars` in the text colour: the 00h that makes it one, the characters, and a
// NumericCode for each 00h, 09h or 0Dh among them (a lone 00h apart a digit that would lengthen the
// code). Nothing when the first character is one of those three: a NulLine cannot start with a
// NumericCode, since its leading 00h and the code's would read as one.
std::optional<std::string> NulLineOf(std::string_view chars);

// An EscLine of `cells`: an ESC and the attribute where the attribute changes (and wherever a cell
// must start with one), the attribute or the character as a NumericCode where its byte would read
// as something else. Empty for no cells.
std::string EscLineOf(std::span<const ShownCell> cells);

}  // namespace quire
