// Plain text as a book: every line a line, as it stands, tabs kept, form feeds as page breaks.
#pragma once

#include <string_view>

#include "bind/book_assembler.h"
#include "bind/source_parser.h"

namespace quire {

ParseResult ReadPlainText(std::string_view text, const ReadingOptions& options);

}  // namespace quire
