// A book as readable lines, to compare with what a test expects: "@section Title" before the
// first line of each section, the emphasis codes as {b} {/b} {i} {/i} {u} {/u}, a tab as \t, a
// form feed as \f, every other byte as its glyph.
#pragma once

#include <string>
#include <vector>

#include "bind/book_source.h"
#include "text/cp437.h"

namespace quire {

inline std::string Readable(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    switch (static_cast<uint8_t>(ch)) {
      case 0x06: out += "{b}"; break;
      case 0x05: out += "{/b}"; break;
      case 0x10: out += "{i}"; break;
      case 0x11: out += "{/i}"; break;
      case 0x03: out += "{u}"; break;
      case 0x04: out += "{/u}"; break;
      case 0x09: out += "\\t"; break;
      case 0x0C: out += "\\f"; break;
      default: out += Cp437Glyph(static_cast<uint8_t>(ch));
    }
  }
  return out;
}

inline std::vector<std::string> Readable(const BookSource& book) {
  std::vector<std::string> lines;
  size_t section = 0;
  for (size_t i = 0; i < book.lines.size(); ++i) {
    while (section < book.sections.size() && book.sections[section].first_line == i) {
      lines.push_back("@section " + Readable(book.sections[section++].title));
    }
    lines.push_back(Readable(book.lines[i].bytes));
  }
  return lines;
}

}  // namespace quire
