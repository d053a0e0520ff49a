// Markdown (CommonMark with tables, read by md4c) as a book: headings of the section level start
// sections, paragraphs and list items are wrapped to the screen less the margin, emphasis becomes
// the book's emphasis codes, tables are drawn with the PC's frame characters. A front block of
// header directives (@title ... or a "---" block of "title: ..." lines) sets the book's header.
#pragma once

#include <string_view>

#include "bind/book_assembler.h"
#include "bind/source_parser.h"

namespace quire {

ParseResult ReadMarkdown(std::string_view text, const ReadingOptions& options);

}  // namespace quire
