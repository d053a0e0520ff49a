// The executable's book area. It lives in writable data and is reached only through BoundImage(),
// so the compiler cannot fold its contents into the code: a copy of this executable whose area
// the binding tool has overwritten shows the new book.
#include "app/book_area.h"

#include <string_view>

#include "book/book_area_layout.h"

namespace quire {
namespace {

constexpr std::string_view kUnboundLines[] = {
    "No book is bound into this reader.",
    "",
    "Bind one with:  quire-bind BOOK.quire -o READER",
};

constexpr void PutWord(BookArea& area, size_t offset, uint16_t value) {
  area.image[offset] = static_cast<uint8_t>(value & 0xFF);
  area.image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A small valid book that says how to bind a real one.
constexpr BookArea MakeUnboundArea() {
  BookArea area{};
  area.marker = kBookAreaMarker;
  constexpr std::string_view title = kUnboundTitle;
  area.image[header::kSchemeNumber] = 10;
  area.image[header::kBookTitle] = static_cast<uint8_t>(title.size());
  for (size_t i = 0; i < title.size(); ++i) area.image[header::kBookTitle + 1 + i] = static_cast<uint8_t>(title[i]);
  area.image[header::kMenuStyle] = 1;
  constexpr auto line_count = static_cast<uint16_t>(std::size(kUnboundLines));
  PutWord(area, header::kLineCount, line_count);
  for (int k = 0; k < 3; ++k) PutWord(area, header::kChunkLimits + 2 * static_cast<size_t>(k), line_count);
  size_t offset = 0;
  for (uint16_t line = 1; line <= line_count; ++line) {
    PutWord(area, header::kLineTable + 2 * line, static_cast<uint16_t>(offset));
    for (const char c : kUnboundLines[line - 1]) area.image[kHeaderSize + offset++] = static_cast<uint8_t>(c);
    area.image[kHeaderSize + offset++] = kCarriageReturn;
  }
  return area;
}

}  // namespace

// The area in whole pages of their own, so that a swapped run can give them back to the system.
struct alignas(kBookAreaAlignment) PagedBookArea {
  BookArea area;
};

// The one object of the program that must be global: it is the executable's data that the binding
// tool patches.
extern PagedBookArea quire_book_area;
PagedBookArea quire_book_area = {MakeUnboundArea()};

std::span<const uint8_t, kImageSize> BoundImage() { return quire_book_area.area.image; }

std::span<uint8_t> BookAreaPages() {
  return {reinterpret_cast<uint8_t*>(&quire_book_area), sizeof quire_book_area};
}

}  // namespace quire
