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

// Whether a text is a formatted man page: its first line that is not blank is shaped like a man
// page's header (it starts and ends with the page's name, "LS(1)", as ReadManPage reads it), and
// it holds the formatter's emphasis somewhere: an overstrike (a character, a backspace and a
// character) or an SGR escape (ESC [ ... m).
bool LooksLikeManPage(std::string_view text);

}  // namespace quire
