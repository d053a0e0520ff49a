#include "bind/book_compiler.h"

#include <string>
#include <vector>

#include "bind/line_packer.h"
#include "book/image_builder.h"
#include "book/image_check.h"

namespace quire {
namespace {

std::vector<std::string> StoredLines(const BookSource& book) {
  std::vector<std::string> stored;
  stored.reserve(book.lines.size());
  if (!book.settings.packed) {
    for (const SourceLine& line : book.lines) stored.push_back(line.bytes);
    return stored;
  }
  const LinePacker packer;
  for (const SourceLine& line : book.lines) stored.push_back(packer.Pack(line.bytes));
  return stored;
}

// Lays the lines into the chunks the way the builder does (in order; a line that does not fit
// in what is left of a chunk starts the next one) to name the first line that does not fit.
bool CheckFit(const BookSource& book, const std::vector<std::string>& stored, Diagnostic& error) {
  int chunk = 1;
  size_t used = 0;
  for (size_t i = 0; i < stored.size(); ++i) {
    const size_t need = stored[i].size() + 1;  // with its carriage return
    if (need > kChunkSize) {
      error = {book.lines[i].source_line, 1,
               "line is too long: " + std::to_string(stored[i].size()) + " bytes stored (at most " +
                   std::to_string(kChunkSize - 1) + ")"};
      return false;
    }
    if (used + need > kChunkSize) {
      ++chunk;
      used = 0;
    }
    if (chunk > kChunkCount) {
      error = {book.lines[i].source_line, 1,
               "the book's text is too large: it does not fit into " + std::to_string(kChunkCount) +
                   " chunks of " + std::to_string(kChunkSize) + " bytes from this line on"};
      return false;
    }
    used += need;
  }
  return true;
}

ImageBuilder MakeBuilder(const BookSource& book, const std::vector<std::string>& stored) {
  const BookSettings& s = book.settings;
  ImageBuilder builder;
  builder.SetTitle(s.title);
  for (const std::string& heading : s.headings) builder.AddHeading(heading);
  for (const std::string& info : s.info_lines) builder.AddInfoLine(info);
  builder.SetMenuStyle(s.menu_style);
  builder.SetSchemeNumber(s.scheme);
  builder.SetMarginWidth(s.margin);
  builder.SetOutputOptions(s.output_options);
  builder.SetPackedTextFlag(s.packed ? 1 : 0);
  size_t next_section = 0;
  for (size_t i = 0; i < stored.size(); ++i) {
    while (next_section < book.sections.size() && book.sections[next_section].first_line == i) {
      builder.StartSection(book.sections[next_section++].title);
    }
    builder.AddLine(stored[i]);
  }
  return builder;
}

// A book longer than the line table: the source was read on only to count its lines.
Diagnostic TooManyLines(const BookSource& book) {
  const size_t total = book.lines.size() + book.lines_past_limit;
  const size_t over = book.lines_past_limit;
  return {book.first_source_line_past_limit, 1,
          "too many lines: " + std::to_string(total) + " (at most " + std::to_string(kMaxLines) + "): " +
              std::to_string(over) + (over == 1 ? " line" : " lines") + " too many, from this line on"};
}

}  // namespace

CompileResult CompileBook(const BookSource& book) {
  CompileResult result;
  if (book.lines_past_limit > 0) {
    result.error = TooManyLines(book);
    return result;
  }
  const std::vector<std::string> stored = StoredLines(book);
  if (!CheckFit(book, stored, result.error)) return result;
  ImageBuilder::Result built = MakeBuilder(book, stored).Build();
  if (!built.ok) {
    result.error = {0, 0, built.error};
    return result;
  }
  const std::string fault = CheckImage(built.image);
  if (!fault.empty()) {
    result.error = {0, 0, "the built image is not sound: " + fault};
    return result;
  }
  result.ok = true;
  result.image = std::move(built.image);
  return result;
}

}  // namespace quire
