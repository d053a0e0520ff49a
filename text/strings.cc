/*
 * Stateless helpers that work on single bytes and never decode UTF-8, so the lengths and positions
 * they use count bytes. TakeLine alone changes its argument: it moves the caller's view past the
 * line, so repeated calls walk through a text until the view is empty. The line it returns still
 * points into the caller's buffer, while the other text results are strings of their own.
 */
#include "text/strings.h"

#include <array>

namespace quire {

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(UpperKey(static_cast<uint8_t>(c)));
  return upper;
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::string RepeatChar(uint8_t ch, int n) {
  return n > 0 ? std::string(static_cast<size_t>(n), static_cast<char>(ch)) : std::string();
}

int PosOf(std::string_view pattern, std::string_view text) {
  if (pattern.empty() || text.empty()) return 0;
  if (pattern.size() == 1) {
    const size_t at = text.find(pattern[0]);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
  }
  const size_t m = pattern.size();
  if (m > text.size()) return 0;
  auto byte = [](char c) { return static_cast<uint8_t>(c); };
  std::array<size_t, 256> shift;
  shift.fill(m);
  // A later occurrence overwrites an earlier one, so the distance kept is the shortest. For "ABCA"
  // this gives A 3, B 2 and C 1; the line after the loop turns A into 0, and every other byte
  // keeps 4.
  for (size_t i = 0; i + 1 < m; ++i) shift[byte(pattern[i])] = m - 1 - i;
  shift[byte(pattern[m - 1])] = 0;

  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  size_t end = m - 1;  // index in text of the alignment's last character
  for (;;) {
    // The marker lets the skips run without a comparison: only a zero shift stops them. Three
    // skips of at most m each stay inside the text while end + 3m is inside it.
    while (end + 3 * m < size) {
      end += shift[bytes[end]];
      end += shift[bytes[end]];
      end += shift[bytes[end]];
      if (shift[bytes[end]] == 0) break;
    }
    while (end < size && shift[bytes[end]] != 0) end += shift[bytes[end]];
    if (end >= size) return 0;
    const size_t start = end + 1 - m;
    if (text.compare(start, m, pattern) == 0) return static_cast<int>(start) + 1;
    // The last character's own distance gave way to the 0 marker, so after a failed comparison one
    // place is the only step known to miss no match.
    ++end;
  }
}

std::string_view TakeLine(std::string_view& text) {
  const size_t end = text.find('\n');
  // With no line feed, `end` is npos and substr takes the whole rest.
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string HexByte(uint8_t b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[b >> 4], kHex[b & 0x0F]};
}

}  // namespace quire
