#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/utf8.h"

namespace quire {
namespace {

// The PC glyph of every byte, sixteen to a line. 00h and FFh (a no-break space) show as blanks.
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 0xh
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 1xh
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 2xh
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 3xh
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 4xh
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 5xh
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 6xh
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 7xh
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 8xh
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 9xh
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // Axh
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // Bxh
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // Cxh
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // Dxh
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // Exh
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",  // Fxh
};

// Plain stand-ins, in the same order: accents dropped, frames as + - = |, blocks as #.
constexpr std::string_view kAscii =
    " oo*****#o#++***"
    "><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(kAscii.size() == 256);

// VT100 alternate-character-set names; a blank means the set has no such glyph. Double and mixed
// frame pieces use the single-line piece of the same shape, the three shades the one stipple.
constexpr std::string_view kAcsNames =
    "    `  ~        "
    "+,      -.+,  -."
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "            }   "
    "                "
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl0    "
    "   {            "
    " gzy    f~~     ";
static_assert(kAcsNames.size() == 256);

using Entry = std::pair<char32_t, uint8_t>;

// Characters typed that the table shows otherwise but that mean the same byte.
constexpr std::array<Entry, 2> kAliases = {{
    {0x00A0, 0xFF},  // no-break space
    {0x03B2, 0xE1},  // Greek beta, which the PC's sharp s doubles as
}};

struct ReverseMap {
  std::array<Entry, 256> entries{};
  size_t size = 0;
};

// Every glyph outside ASCII, sorted by code point, so that lookups are a binary search. Built by
// the compiler.
constexpr ReverseMap kReverse = [] {
  ReverseMap map;
  for (size_t byte = 0; byte < 256; ++byte) {
    const char32_t cp = DecodeUtf8Char(kGlyphs[byte]).code_point;
    if (cp >= 0x80) map.entries[map.size++] = {cp, static_cast<uint8_t>(byte)};
  }
  for (const Entry& alias : kAliases) map.entries[map.size++] = alias;
  std::sort(map.entries.begin(), map.entries.begin() + map.size);
  return map;
}();

}  // namespace

std::string_view Cp437Glyph(uint8_t byte) { return kGlyphs[byte]; }

std::optional<uint8_t> Cp437FromCodePoint(char32_t code_point) {
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);
  const auto end = kReverse.entries.begin() + kReverse.size;
  const auto it = std::lower_bound(kReverse.entries.begin(), end, Entry{code_point, 0});
  if (it == end || it->first != code_point) return std::nullopt;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string utf8;
  for (const char c : text) utf8 += kGlyphs[static_cast<uint8_t>(c)];
  return utf8;
}

bool IsCp437Letter(uint8_t byte) {
  return (byte >= 0x80 && byte <= 0x9A) || byte == 0x9F || (byte >= 0xA0 && byte <= 0xA7) ||
         (byte >= 0xE0 && byte <= 0xEB) || byte == 0xED || byte == 0xEE;
}

char Cp437Ascii(uint8_t byte) { return kAscii[byte]; }

std::optional<char> Cp437AcsName(uint8_t byte) {
  const char name = kAcsNames[byte];
  if (name == ' ') return std::nullopt;
  return name;
}

}  // namespace quire
