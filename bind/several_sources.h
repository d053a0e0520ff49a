// Several sources bound into one book: the lines of each file after those of the one before, and
// for sections either the files' own, where all of them together fit the section menu, or one
// section for each file.
#pragma once

#include <string>
#include <vector>

#include "bind/book_source.h"

namespace quire {

struct SourceBook {
  std::string path;  // the file, for its title where it gives none
  BookSource book;
};

struct JoinedBook {
  bool ok = false;
  BookSource book;  // the header is the first file's, packed when any file asks to be
  Diagnostic error;  // about the whole book, when !ok
  bool own_sections = false;        // the sections are the files' own, not one for each file
  std::vector<size_t> first_lines;  // of each file, as indexes into the book's lines
  size_t past_limit_file = 0;       // the file of the first line past the most a book holds
};

// The title a file gives its section: its own book's title, else its name without the suffix.
std::string FileTitle(const SourceBook& source);

// Lines and sections of every file, in order, with a blank line between two files where neither
// has one there. The files' own sections are kept where all of them fit the menu (56), counting for
// each file one more, titled by its FileTitle, for lines before its first section or for a file
// without sections; else each file is one section, titled by its FileTitle, and more than 56 files
// are a fault.
JoinedBook JoinBooks(std::vector<SourceBook> sources);

// The file that the book's line `line` (an index, or the count of lines for the first one past
// the most a book holds) comes from.
size_t FileOfLine(const JoinedBook& joined, size_t line);

}  // namespace quire
