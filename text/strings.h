// String helpers used all over the reader and the binder. Strings hold code page 437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

// "a" to "z" become "A" to "Z"; every other byte stays (the code page 437 letters from 80h up
// too).
std::string UpperText(std::string_view text);
inline uint8_t UpperKey(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// The words of `text` split at runs of blanks (a tab is no blank): how a program's parameters
// and a printer command are split, with no shell.
std::vector<std::string> SplitAtBlanks(std::string_view text);

// Takes the first line off `text` and returns it: the bytes up to the next line feed (all of
// them where there is none), without the line feed and without a carriage return before it. A
// text ending in a line feed has no empty line after it.
std::string_view TakeLine(std::string_view& text);

// Two upper-case hexadecimal digits.
std::string HexByte(uint8_t b);

// N copies of ch (empty for n <= 0).
std::string RepeatChar(uint8_t ch, int n);

// 1-based position of the leftmost occurrence of pattern in text, byte for byte; 0 when there is
// none or when either is empty. A Horspool search whose shift table marks the pattern's last
// character with 0, so that a full comparison happens only where that character stands.
int PosOf(std::string_view pattern, std::string_view text);

}  // namespace quire
