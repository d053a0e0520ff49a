// The book source format: a UTF-8 text file of directive lines (starting with "@") and text lines
// with brace markup, as docs/book-format.md describes it for book authors.
#pragma once

#include <string_view>
#include <vector>

#include "bind/book_source.h"

namespace quire {

struct ParseResult {
  bool ok = false;
  BookSource book;
  Diagnostic error;  // the first fault, when !ok
  // Lines that bind but that the reader will take other than they look (a program marker it
  // cannot run, for one).
  WarningList warnings;
};

// Parses a whole source file. Stops at the first fault.
ParseResult ParseBookSource(std::string_view text);

}  // namespace quire
