// The front block of a Markdown file: the header of the book it makes. Either directive lines as
// a book source's header has them (@title, @heading, @scheme, ... and @section-level), or a block
// between two "---" lines of "name: value" lines with the same names, as other Markdown tools
// write them.
#pragma once

#include <optional>
#include <string_view>

#include "bind/book_source.h"

namespace quire {

struct FrontBlock {
  bool ok = false;
  size_t body_offset = 0;  // where the Markdown after the block starts
  int body_line = 1;       // its source line
  Diagnostic error;
};

// Reads the block at the start of `text` (a file without one has none) into `settings`; names that
// other tools write but that mean nothing to a book are warned of and left out.
FrontBlock ReadFrontBlock(std::string_view text, BookSettings& settings, WarningList& warnings);

}  // namespace quire
