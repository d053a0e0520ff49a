// The book bound into this executable.
#pragma once

#include <cstdint>
#include <span>

#include "book/book_image.h"

namespace quire {

// The raw BookImage held in the executable's book area.
std::span<const uint8_t, kImageSize> BoundImage();

}  // namespace quire
