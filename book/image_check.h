// The invariants that the reader relies on without checking, checked once by the binding tool
// before it writes an image into a reader.
#pragma once

#include <string>

#include "book/book_image.h"

namespace quire {

// Empty when the image is sound; otherwise one plain sentence naming the first fault found, with
// the figures involved (for example "line 12 starts at offset 64600, past the end of chunk 2").
std::string CheckImage(const BookImage& image);

}  // namespace quire
