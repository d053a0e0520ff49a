// A book as its source file describes it, before it is laid out into a BookImage: the header
// settings, the stored lines in reading order and the sections. Every line and section remembers
// the source line it came from, so that the checks made after parsing can still name it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

// A problem found in a source file. Line and column count from 1; 0 means "not known", so a
// message about the whole file has line 0 and one about a whole line has column 0.
struct Diagnostic {
  int line = 0;
  int column = 0;
  std::string message;
};

// "file:line:column: message", leaving out the parts that are 0.
std::string FormatDiagnostic(std::string_view file, const Diagnostic& diagnostic);

// What the header directives set. Strings hold code page 437 bytes.
struct BookSettings {
  std::string title;
  std::vector<std::string> headings;
  std::vector<std::string> info_lines;
  uint8_t menu_style = 1;
  uint8_t scheme = 0;
  uint8_t margin = 0;
  uint8_t output_options = 0;  // 0 none, 1 print, 2 file, 3 both
  bool packed = false;
};

struct SourceLine {
  std::string bytes;  // the stored line without its carriage return
  int source_line = 0;
};

struct SourceSection {
  std::string title;
  size_t first_line = 0;  // index into BookSource::lines
  int source_line = 0;
};

struct BookSource {
  BookSettings settings;
  std::vector<SourceLine> lines;
  std::vector<SourceSection> sections;
};

}  // namespace quire
