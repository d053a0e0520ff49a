#include "book/cell_line.h"

#include "book/book_image.h"

namespace quire {
namespace {

constexpr char kNul = 0x00;
constexpr char kEscape = 0x1B;

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// A character that a raw byte cannot give: 00h (which may start a code), 09h (a RepeatTab) and
// 0Dh (the end of the line).
bool NeedsCode(uint8_t b) { return b == 0x00 || b == 0x09 || b == kCarriageReturn; }

void AppendCode(uint8_t value, std::string& out) {
  out += kNul;
  out += kNul;
  out += std::to_string(value);
}

}  // namespace

std::optional<std::string> NulLineOf(std::string_view chars) {
  if (!chars.empty() && NeedsCode(static_cast<uint8_t>(chars[0]))) return std::nullopt;
  std::string line(1, kNul);
  bool after_code = false;
  for (const char c : chars) {
    const auto b = static_cast<uint8_t>(c);
    if (NeedsCode(b)) {
      AppendCode(b, line);
      after_code = true;
      continue;
    }
    // A lone 00h is passed over, and ends the digits before it.
    if (after_code && IsDigit(b)) line += kNul;
    line += c;
    after_code = false;
  }
  return line;
}

std::string EscLineOf(std::span<const ShownCell> cells) {
  std::string line;
  bool after_code = false;  // the last item written was a NumericCode, whose digits a digit would lengthen
  uint8_t last_attr = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const ShownCell cell = cells[i];
    // A cell without ESC may not start with ESC or with a code (which would be its attribute), nor
    // with a digit that would lengthen the code before it.
    const bool char_as_code = NeedsCode(cell.ch);
    const bool with_attr = i == 0 || cell.attr != last_attr || char_as_code || cell.ch == kEscape ||
                           (after_code && IsDigit(cell.ch));
    if (with_attr) {
      line += kEscape;
      after_code = cell.attr == 0x00 || cell.attr == kCarriageReturn;
      if (after_code) {
        AppendCode(cell.attr, line);
      } else {
        line += static_cast<char>(cell.attr);
      }
      last_attr = cell.attr;
    }
    if (char_as_code || (after_code && IsDigit(cell.ch))) {
      AppendCode(cell.ch, line);
      after_code = true;
    } else {
      line += static_cast<char>(cell.ch);
      after_code = false;
    }
  }
  return line;
}

}  // namespace quire
