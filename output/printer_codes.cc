/*
 * Supplies the byte sequences a print run sends: a fixed table for each printer family, indexed by
 * slot minus one, whose last entry is completed with the page length. The byte mappings and the
 * number parser keep no state.
 */
#include "output/printer_codes.h"

#include <charconv>

namespace quire {

namespace {

using namespace std::string_view_literals;

constexpr PrinterCodeTable kHpCodes = {
    "\x1b(s5B"sv, "\x1b(s0B"sv, "\x1b(s1S"sv, "\x1b(s0S"sv, "\x1b&dD"sv, "\x1b&d@"sv, "\x1b&lP"sv,
};
// The split literals stop the hex escape from taking E, F, 4, 5 or C as further digits, and sv
// keeps the zero byte that ends the sixth code.
constexpr PrinterCodeTable kEpsonCodes = {
    "\x1b" "E"sv, "\x1b" "F"sv, "\x1b" "4"sv, "\x1b" "5"sv, "\x1b-\x01"sv, "\x1b-\x00"sv, "\x1b" "C"sv,
};

}  // namespace

const PrinterCodeTable& PrinterCodesFor(bool hp) { return hp ? kHpCodes : kEpsonCodes; }

std::string PageLengthCode(bool hp, int16_t page_length) {
  std::string code(PrinterCodesFor(hp)[6]);
  if (hp) {
    // Goes in before the final P, so 66 gives "&l66P" after the escape byte.
    code.insert(code.size() - 1, std::to_string(page_length));
  } else {
    code += static_cast<char>(static_cast<uint8_t>(page_length));
  }
  return code;
}

int SlotOfMarkupCode(uint8_t b) {
  switch (b) {
    case 6: return 1;
    case 5: return 2;
    case 16: return 3;
    case 17: return 4;
    case 3: return 5;
    case 4: return 6;
    default: return 0;
  }
}

uint8_t AltLineChar(uint8_t b) {
  switch (b) {
    case 0xC4: case 0xCD:
      return '-';
    case 0xB3: case 0xBA:
      return '|';
    case 0xBF: case 0xBB: case 0xDA: case 0xC9: case 0xC0: case 0xC8: case 0xD9:
    case 0xBC: case 0xC5: case 0xCE: case 0xCC: case 0xB9: case 0xC3: case 0xB4:
      return '+';
    default:
      return b;
  }
}

std::optional<int16_t> ReadPageLength(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars takes a minus but no plus, so the plus is removed here; without the check after it,
  // "+-5" would read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  int16_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace quire
