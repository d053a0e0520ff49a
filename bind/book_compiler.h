// From a parsed book source to a checked BookImage: packing, the fit of the text into the four
// chunks (checked here so that the fault can name the source line), the layout by ImageBuilder and
// the invariants the reader relies on.
#pragma once

#include "bind/book_source.h"
#include "book/book_image.h"

namespace quire {

struct CompileResult {
  bool ok = false;
  BookImage image;
  Diagnostic error;
};

CompileResult CompileBook(const BookSource& book);

}  // namespace quire
