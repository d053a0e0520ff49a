// Code page 437, the PC's character set, as the terminal can show it: the Unicode glyph of every
// byte (the graphic forms of the control codes included), a plain ASCII stand-in for terminals
// without UTF-8, and the line-drawing bytes that the VT100 alternate character set can draw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quire {

// The byte's PC glyph as UTF-8. 00h, 20h and FFh are all a blank (" ").
std::string_view Cp437Glyph(uint8_t byte);

// The byte a Unicode character stands for, for text typed on a UTF-8 terminal. Code points below
// 80h are the same byte (ASCII, control codes included); a no-break space is FFh. Characters that
// code page 437 lacks give nothing.
std::optional<uint8_t> Cp437FromCodePoint(char32_t code_point);

// A text of code page 437 bytes as the screen shows it, in UTF-8: each byte as its glyph. For a
// name typed at a prompt where it meets the file system.
std::string Cp437ToUtf8(std::string_view text);

// The letters of code page 437 beyond ASCII, which a prompt takes when they are typed: the Latin
// letters 80h-9Ah (Ç ü é ... Ü), ƒ 9Fh, á í ó ú ñ Ñ ª º (A0h-A7h) and the Greek letters E0h-EBh,
// EDh and EEh (ß is E1h). Not the currency signs 9Bh-9Eh, the frames, blocks and mathematical
// signs, nor FFh.
bool IsCp437Letter(uint8_t byte);

// A printable ASCII character (20h..7Eh) that looks most like the byte.
char Cp437Ascii(uint8_t byte);

// The VT100 alternate-character-set name of the byte's glyph ('q' for a horizontal line, 'l' for
// an upper-left corner, 'a' for a shade...), or nothing for a byte the set cannot draw. Double and
// mixed frame pieces take the single-line piece of the same shape.
std::optional<char> Cp437AcsName(uint8_t byte);

}  // namespace quire
