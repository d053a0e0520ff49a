// Where a reader executable keeps its book: one fixed-size area of writable data, a marker and
// then the raw BookImage. The binding tool finds the marker in a copy of the reader and
// overwrites the image that follows it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "book/book_image.h"

namespace quire {

inline constexpr size_t kBookAreaMarkerSize = 32;
// 32 bytes that no other place of the executable holds: the binding tool refuses a reader in
// which it finds them more or less than once.
inline constexpr std::array<uint8_t, kBookAreaMarkerSize> kBookAreaMarker = {
    'Q', 'U', 'I', 'R', 'E', '-', 'B', 'O', 'O', 'K', '-', 'A', 'R', 'E', 'A', 0x00,
    0xA7, 0x3C, 0x91, 0x0E, 0x5D, 0xF2, 0x68, 0xB4, 0x17, 0xC9, 0x80, 0x2B, 0xE6, 0x41, 0x9F, 0x03};

struct BookArea {
  std::array<uint8_t, kBookAreaMarkerSize> marker;
  std::array<uint8_t, kImageSize> image;
};

}  // namespace quire
