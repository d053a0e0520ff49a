// The stored form of a book's line, made when the book is compiled, since some forms depend on
// the book's final margin and colour scheme (which the command line may still change after the
// reading): a line of LineForm::kShownAsWritten as a NulLine, or an EscLine where some of it has
// emphasis (its cells in the scheme's text and highlight attributes), a code line as an EscLine in
// the scheme's code attribute; the margin's blanks go in front of both, since the reader shows
// such lines from the first column. Every other line is stored as its bytes stand.
#pragma once

#include <string>

#include "bind/book_source.h"

namespace quire {

std::string StoredLineOf(const SourceLine& line, const BookSettings& settings);

}  // namespace quire
