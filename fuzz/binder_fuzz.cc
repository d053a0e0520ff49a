// The binder's source parser and compiler over arbitrary text. Either an image comes out, and
// then the checker accepts it and it holds the book as parsed, or a clean error does: a message
// and a place that is in the source. The same book is compiled packed and unpacked as well: where
// both fit, every line reads the same plain text, which is what the find searches, so packing
// never changes what the reader finds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bind/book_compiler.h"
#include "bind/book_source.h"
#include "bind/source_parser.h"
#include "book/book.h"
#include "book/image_check.h"
#include "book/line_decoder.h"
#include "fuzz/fuzz_input.h"

namespace quire::fuzz {
namespace {

// The source's lines as the parser splits them, without their line ends.
std::vector<std::string_view> SourceLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// A column counts characters (or bytes, in a line that is not UTF-8), so it is never past the
// line's bytes; 0 is no column.
void CheckDiagnostic(const Diagnostic& d, const std::vector<std::string_view>& lines) {
  Require(!d.message.empty(), "a fault has a message");
  Require(d.line >= 0 && d.line <= static_cast<int>(lines.size()),
          "a fault names a line of the source, or none");
  Require(d.line > 0 || d.column == 0, "only a fault on a line names a column");
  if (d.line == 0) return;
  const size_t length = lines[static_cast<size_t>(d.line - 1)].size();
  Require(d.column >= 0 && static_cast<size_t>(d.column) <= length + 1, "a fault's column is in its line");
}

void CheckImageHoldsTheBook(const CompileResult& compiled, const BookSource& book) {
  const BookImage& image = compiled.image;
  Require(CheckImage(image).empty(), "the checker accepts what the compiler built");
  Require(image.LineCount() == book.lines.size(), "every source line is a book line");
  Require(image.SectionCount() == static_cast<int>(book.sections.size()), "every section is in the image");
  Require(image.MenuCount() == image.SectionCount(), "every section has its menu title");
  Require(image.BookTitle() == book.settings.title, "the title is the source's");
  Require(image.MarginWidth() == book.settings.margin, "the margin is the source's");
  Require(image.SchemeNumber() == book.settings.scheme, "the scheme is the source's");
  Require((image.PackedTextFlag() != 0) == compiled.figures.packed, "the figures say whether it is packed");
  Require(image.PackedTextFlag() != 0 || !book.settings.packed, "a book that asks to be packed is packed");
  Require(compiled.figures.packed_to_fit == (compiled.figures.packed && !book.settings.packed),
          "a book packed without asking is packed to fit");
  for (size_t i = 0; i < book.sections.size(); ++i) {
    Require(image.SectionStart(static_cast<int>(i) + 1) == book.sections[i].first_line + 1,
            "a section starts at its first text line");
  }
}

// Plain text of every line, packed and unpacked, line after line as the find reads them.
void CheckPackingKeepsTheText(BookImage unpacked, BookImage packed) {
  Book unpacked_book(unpacked), packed_book(packed);
  LineDecoder plain(unpacked_book), phrases(packed_book);
  for (uint16_t line = 1; line <= unpacked.LineCount(); ++line) {
    Require(plain.BuildPlainLine(line, true).text == phrases.BuildPlainLine(line, true).text,
            "a packed line reads as the same text");
  }
}

void Bind(std::string_view text) {
  const std::vector<std::string_view> lines = SourceLines(text);
  ParseResult parsed = ParseBookSource(text);
  for (const Diagnostic& warning : parsed.warnings) CheckDiagnostic(warning, lines);
  if (!parsed.ok) {
    CheckDiagnostic(parsed.error, lines);
    return;
  }
  Require(!parsed.book.lines.empty(), "a parsed book has lines");
  const CompileResult compiled = CompileBook(parsed.book);
  if (!compiled.ok) {
    CheckDiagnostic(compiled.error, lines);
    return;
  }
  CheckImageHoldsTheBook(compiled, parsed.book);
  parsed.book.settings.packed = !parsed.book.settings.packed;
  const CompileResult other = CompileBook(parsed.book);
  Require(other.ok || !parsed.book.settings.packed, "a book that fits packed fits when it does not ask to be");
  if (!other.ok) return;
  CheckImageHoldsTheBook(other, parsed.book);
  if (compiled.image.PackedTextFlag() != 0) {
    CheckPackingKeepsTheText(other.image, compiled.image);
  } else {
    CheckPackingKeepsTheText(compiled.image, other.image);
  }
}

}  // namespace
}  // namespace quire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Bind({reinterpret_cast<const char*>(data), size});
  return 0;
}
