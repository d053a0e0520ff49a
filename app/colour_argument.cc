/*
 * Turns the text of a lone argument into a scheme number: ReadColourArgument passes its start to
 * ReadInteger and treats both unreadable text and a number outside 0..18 as invalid.
 */
#include "app/colour_argument.h"

#include <cctype>
#include <cstdint>

namespace quire {

std::optional<long long> ReadInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool digit = base == 10 ? std::isdigit(c) != 0 : std::isxdigit(c) != 0;
    if (!digit) return std::nullopt;
    const int d = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
    value = value * base + d;
    // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // cannot overflow long long, however many digits follow.
    if (value > INT64_C(0xFFFFFFFF)) return std::nullopt;
  }
  value = negative ? -value : value;
  if (value < INT32_MIN || value > UINT32_MAX) return std::nullopt;
  return value;
}

ColourArgument ReadColourArgument(const std::vector<std::string>& args) {
  if (args.size() != 1) return {};
  // Text past the sixth character is dropped unread: "000018x" is cut to "000018" and gives 18.
  const std::optional<long long> value = ReadInteger(args[0].substr(0, 6));
  if (!value || *value < 0 || *value > 18) return {true, std::nullopt};
  return {false, static_cast<int>(*value)};
}

}  // namespace quire
