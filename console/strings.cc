/*
 * Builds runs of one character and searches text for a pattern, giving 1-based positions with 0
 * for not found or empty input.
 */
#include "console/strings.h"

#include <array>

namespace quire {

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
  // Holds how far the pattern may slide for the text byte under its last character: for "abc", a
  // gives 2, b gives 1, c gives 0 and other bytes 3.
  std::array<size_t, 256> shift;
  shift.fill(m);
  for (size_t i = 0; i + 1 < m; ++i) shift[byte(pattern[i])] = m - 1 - i;
  shift[byte(pattern[m - 1])] = 0;

  size_t end = m - 1;  // index in text of the alignment's last character
  while (end < text.size()) {
    const size_t step = shift[byte(text[end])];
    if (step != 0) {
      end += step;
      continue;
    }
    const size_t start = end + 1 - m;
    if (text.compare(start, m, pattern) == 0) return static_cast<int>(start) + 1;
    // The table gives 0 here, so this step keeps the search moving.
    ++end;
  }
  return 0;
}

}  // namespace quire
