/*
 * Converts between UTF-8 and code points, and makes a text fit to show in a message. Both readers
 * step through their input by the length DecodeUtf8Char reports. DecodeUtf8 gives up at the first
 * sequence that is not a whole character, while WithControlsShown writes such bytes in hexadecimal
 * and goes on.
 */
#include "text/utf8.h"

#include "text/strings.h"

namespace quire {

bool DecodeUtf8(std::string_view bytes, std::u32string& out, size_t& bad_index) {
  out.clear();
  for (size_t i = 0; i < bytes.size();) {
    const Utf8Char c = DecodeUtf8Char(bytes.substr(i));
    if (c.status != Utf8Char::kChar) {
      // What was decoded before the bad sequence stays in `out`.
      bad_index = out.size();
      return false;
    }
    out.push_back(c.code_point);
    i += c.length;
  }
  return true;
}

std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: its top bits, 3, go into the lead byte and its low six, 29h, into the
    // second.
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

namespace {

void AppendHexBytes(std::string& out, std::string_view bytes) {
  for (const char c : bytes) out += "\\x" + HexByte(static_cast<uint8_t>(c));
}

}  // namespace

std::string WithControlsShown(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    Utf8Char c = DecodeUtf8Char(text);
    // No more bytes will follow, so a cut-off character at the end is shown like any bad bytes,
    // which also empties `text`.
    if (c.status == Utf8Char::kIncomplete) c = {Utf8Char::kBad, text.size(), 0};
    const std::string_view bytes = text.substr(0, c.length);
    text.remove_prefix(c.length);
    if (c.status == Utf8Char::kBad || (c.code_point >= 0x80 && c.code_point < 0xA0)) {
      AppendHexBytes(out, bytes);
    } else if (c.code_point == '\n' || (c.code_point >= 0x20 && c.code_point != 0x7F)) {
      out += bytes;
    } else {
      out += '^';
      // ESC, 1Bh, gives 5Bh, which is '['; DEL plus 40h would leave ASCII, hence its own case.
      out += c.code_point == 0x7F ? '?' : static_cast<char>(c.code_point + 0x40);
    }
  }
  return out;
}

}  // namespace quire
