// The book bound into this executable.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "book/book_image.h"

namespace quire {

// The title of the small book an unbound reader holds, which says how to bind a real one.
inline constexpr std::string_view kUnboundTitle = "Quire";

// The raw BookImage held in the executable's book area.
std::span<const uint8_t, kImageSize> BoundImage();

// The pages the book area fills, the memory a swapped run moves out while a program runs.
inline constexpr size_t kBookAreaAlignment = 4096;
std::span<uint8_t> BookAreaPages();

}  // namespace quire
