#include "bind/book_compiler.h"

#include <string>
#include <vector>

#include "bind/line_packer.h"
#include "bind/stored_line.h"
#include "book/image_builder.h"
#include "book/image_check.h"

namespace quire {
namespace {

constexpr size_t kLongestLine = kChunkSize - 1;
constexpr size_t kTextRoom = kChunkCount * kChunkSize;

std::string Bytes(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The book's lines in each of the forms the figures and the faults compare.
struct LineForms {
  std::vector<std::string> packed;   // with the fewest bytes
  std::vector<size_t> greedy_sizes;  // packed by the longest match
};

LineForms PackAll(const std::vector<std::string>& unpacked) {
  const LinePacker packer;
  LineForms forms;
  forms.packed.reserve(unpacked.size());
  forms.greedy_sizes.reserve(unpacked.size());
  for (const std::string& line : unpacked) {
    forms.packed.push_back(packer.Pack(line));
    forms.greedy_sizes.push_back(packer.PackGreedily(line).size());
  }
  return forms;
}

// Each line as the image stores it, with the book's final margin and scheme.
std::vector<std::string> Unpacked(const BookSource& book) {
  std::vector<std::string> lines;
  lines.reserve(book.lines.size());
  for (const SourceLine& line : book.lines) lines.push_back(StoredLineOf(line, book.settings));
  return lines;
}

// The lines laid into chunks the way the builder does it (in order; a line that does not fit in
// what is left of a chunk starts the next one), with as many chunks as it takes.
struct Layout {
  size_t chunks = 1;
  size_t used_in_last = 0;
  size_t first_line_past = 0;  // index of the first line in a chunk past the fourth
  size_t bytes_past = 0;       // what the lines from there on take
  size_t longest_line = 0;     // index of the longest line

  bool Fits() const { return chunks <= kChunkCount; }
  size_t Spare() const { return (kChunkCount - chunks) * kChunkSize + kChunkSize - used_in_last; }
};

Layout LayOut(const std::vector<std::string>& lines) {
  Layout layout;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t need = lines[i].size() + 1;  // with its carriage return
    if (lines[i].size() > lines[layout.longest_line].size()) layout.longest_line = i;
    if (layout.used_in_last + need > kChunkSize) {
      ++layout.chunks;
      layout.used_in_last = 0;
      if (layout.chunks == kChunkCount + 1) layout.first_line_past = i;
    }
    layout.used_in_last += need;
    if (layout.chunks > kChunkCount) layout.bytes_past += need;
  }
  return layout;
}

// What packing would do for a book that is stored unpacked and does not fit.
std::string PackingWouldGive(const std::vector<std::string>& packed, std::string_view packing_switch) {
  const Layout layout = LayOut(packed);
  if (layout.Fits() && packed[layout.longest_line].size() <= kLongestLine) {
    return "; packed, it would fit with " + Bytes(layout.Spare()) + " to spare (" +
           std::string(packing_switch) + ")";
  }
  return "; packed, it would not fit either";
}

std::string TooLongALine(size_t stored) {
  return "line is too long: " + std::to_string(stored) + " bytes stored, " +
         std::to_string(stored - kLongestLine) + " more than a chunk holds (at most " +
         std::to_string(kLongestLine) + ")";
}

// Whether the stored lines fit into the four chunks; the fault names the first line that does not.
bool CheckFit(const BookSource& book, const std::vector<std::string>& stored,
              const std::vector<std::string>& packed, std::string_view packing_switch, Diagnostic& error) {
  const Layout layout = LayOut(stored);
  const std::string packing = book.settings.packed ? "" : PackingWouldGive(packed, packing_switch);
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i].size() <= kLongestLine) continue;
    error = {book.lines[i].source_line, 1, TooLongALine(stored[i].size()) + packing};
    return false;
  }
  if (layout.Fits()) return true;
  error = {book.lines[layout.first_line_past].source_line, 1,
           "the book's text does not fit into " + std::to_string(kChunkCount) + " chunks of " +
               std::to_string(kChunkSize) + " bytes: from this line on, " + Bytes(layout.bytes_past) +
               " find no room" + packing};
  return false;
}

// A book longer than the line table: the source was read on only to count its lines.
Diagnostic TooManyLines(const BookSource& book) {
  const size_t total = book.lines.size() + book.lines_past_limit;
  const size_t over = book.lines_past_limit;
  return {book.first_source_line_past_limit, 1,
          "too many lines: " + std::to_string(total) + " (at most " + std::to_string(kMaxLines) + "): " +
              std::to_string(over) + (over == 1 ? " line" : " lines") + " too many, from this line on"};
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

size_t TotalBytes(const std::vector<std::string>& lines) {
  size_t total = 0;
  for (const std::string& line : lines) total += line.size() + 1;
  return total;
}

BookFigures FiguresOf(const BookSource& book, const std::vector<std::string>& unpacked,
                      const LineForms& forms) {
  BookFigures figures;
  figures.lines = book.lines.size();
  figures.sections = book.sections.size();
  figures.packed = book.settings.packed;
  figures.unpacked_bytes = TotalBytes(unpacked);
  figures.packed_bytes = TotalBytes(forms.packed);
  for (const size_t size : forms.greedy_sizes) figures.greedy_bytes += size + 1;
  const std::vector<std::string>& stored = book.settings.packed ? forms.packed : unpacked;
  size_t chunk = 0;
  for (const std::string& line : stored) {
    if (figures.chunk_bytes[chunk] + line.size() + 1 > kChunkSize) ++chunk;
    figures.chunk_bytes[chunk] += line.size() + 1;
  }
  return figures;
}

}  // namespace

std::string FormatFigures(const BookFigures& f) {
  const auto& c = f.chunk_bytes;
  std::string line = std::to_string(f.lines) + (f.lines == 1 ? " line, " : " lines, ") +
                     std::to_string(f.sections) + (f.sections == 1 ? " section" : " sections") +
                     "; chunks of " + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " +
                     std::to_string(c[2]) + " and " + std::to_string(c[3]) + " bytes; ";
  const std::string by_longest_match = std::to_string(f.greedy_bytes) + " by the longest match";
  if (f.packed) {
    return line + "packed " + std::to_string(f.packed_bytes) + " bytes against " +
           std::to_string(f.unpacked_bytes) + " unpacked (" + by_longest_match + ")";
  }
  return line + std::to_string(f.unpacked_bytes) + " bytes unpacked (packed " +
         std::to_string(f.packed_bytes) + ", " + by_longest_match + ")";
}

CompileResult CompileBook(const BookSource& book, std::string_view packing_switch) {
  CompileResult result;
  if (book.lines_past_limit > 0) {
    result.error = TooManyLines(book);
    return result;
  }
  const std::vector<std::string> unpacked = Unpacked(book);
  const LineForms forms = PackAll(unpacked);
  const std::vector<std::string>& stored = book.settings.packed ? forms.packed : unpacked;
  if (!CheckFit(book, stored, forms.packed, packing_switch, result.error)) return result;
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
  result.figures = FiguresOf(book, unpacked, forms);
  return result;
}

}  // namespace quire
