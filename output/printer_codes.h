// The escape sequences of the two printer families, and how a page-length answer is read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quire {

inline constexpr int kPrinterCodeSlots = 7;
inline constexpr int16_t kDefaultPageLength = 66;
inline constexpr int kHeaderLines = 6;

// Slots 1 to 6 switch bold, italic and underline on and off; slot 7 sets the page length and is
// completed with it (PageLengthCode).
using PrinterCodeTable = std::array<std::string_view, kPrinterCodeSlots>;

// PrinterCodes for HP laser printers (PCL) or Epson dot-matrix printers (ESC/P).
const PrinterCodeTable& PrinterCodesFor(bool hp);

// Slot 7 completed: HP puts the length in decimal before the final P, Epson sends it as one byte.
std::string PageLengthCode(bool hp, int16_t page_length);

// The slot (1..6) that emphasis code `b` selects; 0 for another byte.
int SlotOfMarkupCode(uint8_t b);

// What a box-drawing character is printed as with the alternative line characters: "-", "|" or
// "+"; the byte itself for every other.
uint8_t AltLineChar(uint8_t b);

// A signed 16-bit decimal number, as typed at the page-length prompt: leading blanks, a sign and
// digits, nothing after them. Empty for anything else, one out of range included.
std::optional<int16_t> ReadPageLength(std::string_view text);

}  // namespace quire
