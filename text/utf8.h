// UTF-8, one character at a time: what the keyboard reads from the terminal, what the glyph
// table holds and what book sources are written in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

struct Utf8Char {
  enum Status {
    kChar,        // `length` bytes make `code_point`
    kBad,         // `length` bytes can be no part of a character: skip them
    kIncomplete,  // the bytes begin a character that needs more of them
  };
  Status status = kIncomplete;
  size_t length = 0;
  char32_t code_point = 0;
};

// The character at the start of `bytes` (which is not empty). Ill-formed input — a stray
// continuation byte, a byte that cannot lead, an overlong form, a surrogate, a value past
// U+10FFFF — is kBad, with the bytes up to the first one that breaks the sequence.
constexpr Utf8Char DecodeUtf8Char(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {Utf8Char::kChar, 1, lead};
  size_t length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
  } else {
    return {Utf8Char::kBad, 1, 0};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {Utf8Char::kIncomplete, i, 0};
    if ((byte(i) & 0xC0) != 0x80) return {Utf8Char::kBad, i, 0};
    c = (c << 6) | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {Utf8Char::kBad, length, 0};
  return {Utf8Char::kChar, length, c};
}

// Decodes `bytes` into code points. Returns false at the first ill-formed sequence (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate or a value past U+10FFFF),
// and then `bad_index` is the number of code points decoded before it.
bool DecodeUtf8(std::string_view bytes, std::u32string& out, size_t& bad_index);

// `text` without the UTF-8 byte order mark that may open it.
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

// One code point as UTF-8.
std::string EncodeUtf8(char32_t c);

// `text` as a message may show it to a terminal without the terminal acting on any of it: UTF-8
// characters as they are and line ends kept, control characters shown as ^X (^[ for ESC, ^? for
// DEL), and the bytes of C1 controls and of anything that is not UTF-8 as \xNN.
std::string WithControlsShown(std::string_view text);

}  // namespace quire
