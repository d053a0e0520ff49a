// A book image written back as a book source: the header as directives, each section as
// @section, each line as a text line whose markup and {xHH} stand for exactly the bytes the line
// holds, packed lines unpacked again. Binding the source gives the image back, byte for byte,
// when the image is laid out as quire-bind lays out a book.
#pragma once

#include <string>
#include <string_view>

#include "book/book_image.h"

namespace quire {

struct WrittenSource {
  bool ok = false;
  std::string text;
  // Empty when the source binds to the image byte for byte. Otherwise why not: what differs, and
  // whether the book still reads the same (then ok is true and the source is worth having).
  std::string difference;
};

// `origin` names where the image came from, for the comment at the top of the source.
WrittenSource WriteSource(const BookImage& image, std::string_view origin);

}  // namespace quire
