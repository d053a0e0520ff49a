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

std::string Bytes(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The book's lines packed, in each of the forms the figures compare.
struct PackedForms {
  std::vector<std::string> lines;    // with the fewest bytes
  std::vector<size_t> greedy_sizes;  // packed by the longest match
};

PackedForms PackAll(const std::vector<std::string>& unpacked) {
  const LinePacker packer;
  PackedForms forms;
  forms.lines.reserve(unpacked.size());
  forms.greedy_sizes.reserve(unpacked.size());
  for (const std::string& line : unpacked) {
    forms.lines.push_back(packer.Pack(line));
    forms.greedy_sizes.push_back(packer.PackGreedily(line).size());
  }
  return forms;
}

// The stored lines: each line as the image stores it unpacked, with the book's final margin and
// scheme, or their packed forms.
using StoredLines = std::vector<std::string>;

StoredLines Unpacked(const BookSource& book) {
  StoredLines lines;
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
  size_t longest_size = 0;
  std::array<size_t, kChunkCount> chunk_bytes{};

  bool Fits() const { return chunks <= kChunkCount && longest_size <= kLongestLine; }
};

Layout LayOut(const StoredLines& lines) {
  Layout layout;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t need = lines[i].size() + 1;  // with its carriage return
    if (lines[i].size() > layout.longest_size) {
      layout.longest_line = i;
      layout.longest_size = lines[i].size();
    }
    if (layout.used_in_last + need > kChunkSize) {
      ++layout.chunks;
      layout.used_in_last = 0;
      if (layout.chunks == kChunkCount + 1) layout.first_line_past = i;
    }
    layout.used_in_last += need;
    if (layout.chunks > kChunkCount) {
      layout.bytes_past += need;
    } else {
      layout.chunk_bytes[layout.chunks - 1] += need;
    }
  }
  return layout;
}

std::string TooLongALine(size_t stored) {
  return "line is too long: " + std::to_string(stored) + " bytes stored, " +
         std::to_string(stored - kLongestLine) + " more than a chunk holds (at most " +
         std::to_string(kLongestLine) + ")";
}

// Why the stored lines do not fit into the four chunks, at the first line that does not.
// `also_packed`: the book is stored unpacked, and packed it would not fit either.
CompileResult NoFit(const BookSource& book, const StoredLines& stored, const Layout& layout, bool also_packed) {
  const std::string packing = also_packed ? "; packed, it would not fit either" : "";
  CompileResult result;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i].size() <= kLongestLine) continue;
    result.error = {book.lines[i].source_line, 1, TooLongALine(stored[i].size()) + packing};
    result.error_line = i;
    return result;
  }
  result.error = {book.lines[layout.first_line_past].source_line, 1,
                  "the book's text does not fit into " + std::to_string(kChunkCount) + " chunks of " +
                      std::to_string(kChunkSize) + " bytes: from this line on, " + Bytes(layout.bytes_past) +
                      " find no room" + packing};
  result.error_line = layout.first_line_past;
  return result;
}

// A book longer than the line table: the source was read on only to count its lines.
CompileResult TooManyLines(const BookSource& book) {
  const size_t total = book.lines.size() + book.lines_past_limit;
  const size_t over = book.lines_past_limit;
  CompileResult result;
  result.error = {book.first_source_line_past_limit, 1,
                  "too many lines: " + std::to_string(total) + " (at most " + std::to_string(kMaxLines) +
                      "): " + std::to_string(over) + (over == 1 ? " line" : " lines") +
                      " too many, from this line on"};
  result.error_line = book.lines.size();
  return result;
}

ImageBuilder MakeBuilder(const BookSource& book, const StoredLines& stored, bool packed) {
  const BookSettings& s = book.settings;
  ImageBuilder builder;
  builder.SetTitle(s.title);
  for (const std::string& heading : s.headings) builder.AddHeading(heading);
  for (const std::string& info : s.info_lines) builder.AddInfoLine(info);
  builder.SetMenuStyle(s.menu_style);
  builder.SetSchemeNumber(s.scheme);
  builder.SetMarginWidth(s.margin);
  builder.SetOutputOptions(s.output_options);
  builder.SetPackedTextFlag(packed ? 1 : 0);
  size_t next_section = 0;
  for (size_t i = 0; i < stored.size(); ++i) {
    while (next_section < book.sections.size() && book.sections[next_section].first_line == i) {
      builder.StartSection(book.sections[next_section++].title);
    }
    builder.AddLine(stored[i]);
  }
  return builder;
}

size_t TotalBytes(const StoredLines& lines) {
  size_t total = 0;
  for (size_t i = 0; i < lines.size(); ++i) total += lines[i].size() + 1;
  return total;
}

BookFigures FiguresOf(const BookSource& book, const StoredLines& unpacked, const Layout& layout,
                      const PackedForms* packed) {
  BookFigures figures;
  figures.lines = book.lines.size();
  figures.sections = book.sections.size();
  figures.chunk_bytes = layout.chunk_bytes;
  figures.unpacked_bytes = TotalBytes(unpacked);
  if (packed == nullptr) return figures;
  figures.packed = true;
  figures.packed_to_fit = !book.settings.packed;
  figures.packed_bytes = TotalBytes(packed->lines);
  for (const size_t size : packed->greedy_sizes) figures.greedy_bytes += size + 1;
  return figures;
}

// The book laid out as it is stored; `packed` is null for a book stored unpacked.
CompileResult Build(const BookSource& book, const StoredLines& unpacked, const StoredLines& stored,
                    const Layout& layout, const PackedForms* packed) {
  CompileResult result;
  ImageBuilder::Result built = MakeBuilder(book, stored, packed != nullptr).Build();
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
  result.figures = FiguresOf(book, unpacked, layout, packed);
  return result;
}

}  // namespace

std::string FormatFigures(const BookFigures& f) {
  const auto& c = f.chunk_bytes;
  const std::string line = std::to_string(f.lines) + (f.lines == 1 ? " line, " : " lines, ") +
                           std::to_string(f.sections) + (f.sections == 1 ? " section" : " sections") +
                           "; chunks of " + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " +
                           std::to_string(c[2]) + " and " + std::to_string(c[3]) + " bytes; ";
  if (!f.packed) return line + std::to_string(f.unpacked_bytes) + " bytes unpacked";
  return line + (f.packed_to_fit ? "packed to fit, " : "packed ") + std::to_string(f.packed_bytes) +
         " bytes against " + std::to_string(f.unpacked_bytes) + " unpacked (" +
         std::to_string(f.greedy_bytes) + " by the longest match)";
}

// Packing is the most of a bind's work, so a book stored unpacked is packed only to see whether
// packing makes it fit.
CompileResult CompileBook(const BookSource& book) {
  if (book.lines_past_limit > 0) return TooManyLines(book);
  const StoredLines unpacked = Unpacked(book);
  const Layout unpacked_layout = LayOut(unpacked);
  if (!book.settings.packed && unpacked_layout.Fits())
    return Build(book, unpacked, unpacked, unpacked_layout, nullptr);
  const PackedForms forms = PackAll(unpacked);
  const Layout packed_layout = LayOut(forms.lines);
  if (packed_layout.Fits()) return Build(book, unpacked, forms.lines, packed_layout, &forms);
  if (book.settings.packed) return NoFit(book, forms.lines, packed_layout, false);
  return NoFit(book, unpacked, unpacked_layout, true);
}

}  // namespace quire
