// A formatted man page (what `man -P cat` or `groff -man -Tutf8` writes) as a book: the bold and
// underline that the formatter writes by overstriking (or by SGR escapes) become the book's
// emphasis codes, the section headings (NAME, SYNOPSIS, ...) start sections, and the page's
// header and footer lines go.
#pragma once

#include <string_view>

#include "bind/book_assembler.h"
#include "bind/source_parser.h"

namespace quire {

ParseResult ReadManPage(std::string_view text, const ReadingOptions& options);

}  // namespace quire
